// Setup files (".cfg"): the monitor's configuration on disk, 1870 bytes, the raw images of six
// blocks of the DeviceImage one after the other (model/setup_file_layout.h). Save Setup writes
// the image under a typed name in the current path; Open Setup reads one picked from the
// directory view back into the image. Its questions are those of every save
// (files/file_questions.h).
#pragma once

// The File menu's Save Setup command: asks for a name of up to 8 characters and saves the image
// under it, blanks removed, with ".cfg" added. Escape, or a name that is empty once its blanks
// are gone, saves nothing. Opens the File menu again afterwards.
void SaveSetupCommand();
// Writes the image to the current path + baseName + ".cfg". An existing file is replaced only
// after YES to the overwrite question. A failure to create or to write the whole file asks the
// disk-error question: YES tries the whole save again, NO gives up, and the file that was there
// is left as it was. 1 when the file was written, else 0.
int SaveSetupFile(const char* baseName);

// The File menu's Open Setup command: picks a ".cfg" file (any case) of the current path and
// loads it; the screen is drawn again (RedrawScreen). Opens the File menu again afterwards.
void OpenSetupCommand();
// Reads the file (name with its extension) of the current path into the image, block by block in
// file order as far as the file reaches: a short file leaves the rest of the block it ends in and
// every later block as they were; bytes after the 1870th are not read. 0, or the DOS error of
// opening (nothing changed) or of reading (the blocks up to the failure are loaded).
int LoadSetupFile(const char* fileName);
