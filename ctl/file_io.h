// kvtctl's files: written as kvt writes its files (a hidden temporary file beside the target,
// synced and renamed over the name when it is whole, nothing left behind on a failure), read
// whole; every failure told on standard error with the system's reason.
#pragma once

#include <cstddef>
#include <string>

// EXIT_DONE when path may be written: nothing is there, or replace is set. Otherwise EXIT_FILE
// with "kvtctl: PATH exists; --force replaces it" on standard error. Asked before a command
// reads the monitor, so that no transfer is spent on a file that would not be written.
int CheckFileMayBeWritten(const std::string& path, bool replace);
// Writes the bytes under path (pc::CreateFile, WriteBytes, CloseFile); an existing file is
// replaced only when replace is set. EXIT_DONE, or EXIT_FILE with "kvtctl: PATH: REASON" on
// standard error and the old file (or none) left as it was.
int WriteWholeFile(const std::string& path, const void* bytes, size_t size, bool replace);
// Reads the file whole, up to maxSize bytes (one more is read, to know that there are more).
// EXIT_DONE, or EXIT_FILE with the reason on standard error.
int ReadWholeFile(const std::string& path, size_t maxSize, std::string* bytes);
