// The questions of the save commands, for setup files and trend files alike: whether to replace a
// file that exists, and whether to try again after a disk error; and the save that asks them.
#pragma once

#include <cstddef>

// "FILE EXISTS, OVERWRITE ?" after a 200 ms pause. 0 YES, 1 NO (or −1 when the box cannot be
// opened: callers take anything but YES as NO).
int AskOverwrite();
// "DISK ERROR, CONTINUE ?": 0 YES, 1 NO (or −1, taken as NO).
int AskDiskError();
// Saves the bytes as the file of path (pc::WriteWholeFile): an existing file is replaced only
// after YES to the overwrite question; a failure asks the disk-error question, YES writes the
// whole file again, NO gives up with the file that was there left as it was. 1 when the file was
// written, else 0.
int SaveWholeFile(const char* path, const void* bytes, size_t size);
