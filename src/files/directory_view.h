// The directory view: the ordinary files that match a pattern, in a scrolling pop-up list, in the
// order the directory gives them, for the user to pick one. Open Setup picks a setup file with it;
// the File menu's Directory command only looks.
#pragma once

#include <cstddef>

#include "files/current_path.h"
#include "pc/dos_files.h"

inline constexpr int DIRECTORY_MAX_NAMES = 100;  // further matches are not read
inline constexpr int DIRECTORY_MAX_ROWS = 15;    // rows of the list at most
// A chosen name: a whole host file name (names longer than 12 characters are not cut).
inline constexpr size_t DIRECTORY_NAME_SIZE = pc::DOS_NAME_SIZE;
// The name store: 100 entries of the pattern's drive and directory and a host file name.
inline constexpr size_t DIRECTORY_STORE_SIZE =
    DIRECTORY_MAX_NAMES * (PATH_DRIVE_SIZE + PATH_DIRECTORY_SIZE + DIRECTORY_NAME_SIZE);

// Stores pattern's directory part (up to its last "/") + name, zero-terminated, in store
// (storeSize bytes) and their addresses in table, for the first maxCount ordinary files that
// match the pattern's last part, after passing over the first `skip` of them: no directories, no
// hidden files (on the host a name starting with "."), no system entries (devices, FIFOs,
// sockets); the extension matches in either case. A name that would not fit the store whole ends
// the scan. found: the number of names stored (0 for a directory that does not exist).
void ScanDirectory(const char* pattern, int maxCount, int skip, char** table, char* store,
                   size_t storeSize, int* found);
// Lists the pattern's files at (top, left), at most 15 rows at a time, titled with the pattern
// (its last 24 characters when longer than 25). 1 with the chosen name (name and extension, as
// the directory spells it) in chosenName (DIRECTORY_NAME_SIZE bytes); 0 for Escape, no file (the
// "No files found" notice, then the screen is drawn again: RedrawScreen) or no memory (the memory
// notice).
int DirectoryView(int top, int left, const char* pattern, char* chosenName);
// The File menu's Directory command: every file of the current path; opens the File menu again.
void DirectoryCommand();
// " INSUFFICIENT MEMORY ! " for 3 seconds.
void InsufficientMemoryNotice();
