// kvtctl's files: written as kvt writes its files (a hidden temporary file beside the target,
// synced and renamed over the name when it is whole, nothing left behind on a failure), read
// whole; every failure told on standard error with the system's reason. Paths are the host's as
// the user gave them (any bytes the file system takes, no code page 437 names), and a symbolic
// link that another user planted in a sticky directory anybody may write (/tmp) is followed
// neither to read nor to write. A path in a message has its control characters escaped.
#pragma once

#include <cstddef>
#include <string>

// EXIT_DONE when path may be written: nothing is there and its directory takes a new file, or a
// writable file (or a link leading nowhere) is there and replace is set. Otherwise EXIT_FILE and
// "kvtctl: PATH: REASON" on standard error: "exists; --force replaces it", "is a directory", "is
// a FIFO (a named pipe), not a file", "is a device, not a file", "is read-only", "cannot make a
// file in DIR: Permission denied", the planted link, or the system's reason. Asked before a
// command reads the monitor, so that no transfer is spent on a file that would not be written.
int CheckFileMayBeWritten(const std::string& path, bool replace);
// "kvtctl: PATH: REASON" on standard error (the path's control characters escaped); EXIT_FILE.
int FileFailure(const std::string& path, const std::string& reason);
// The reason a planted link is not followed.
inline constexpr char PLANTED_LINK_TEXT[] =
    "a symbolic link of another user in a directory that anybody may write; not followed";
// Writes the bytes under path (pc::WriteWholeHostFile) after CheckFileMayBeWritten. EXIT_DONE, or EXIT_FILE with "kvtctl: PATH: REASON" on standard error
// and the old file (or none) left as it was.
int WriteWholeFile(const std::string& path, const void* bytes, size_t size, bool replace);
// Reads the regular file whole, up to maxSize bytes (one more is read, to know that there are
// more). EXIT_DONE, or EXIT_FILE with the reason on standard error (a FIFO, a device or a
// directory is named as such, and never waited on).
int ReadWholeFile(const std::string& path, size_t maxSize, std::string* bytes);
