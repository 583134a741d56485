// A whole file written at once: created (a temporary file beside the name), every byte written,
// then synced and put under its name; on any failure nothing replaces the file that was there
// (dos_files.h: the rule of protected links, and the writable file in a directory this user may
// not write, which is written in place).
#pragma once

#include <cstddef>

namespace pc {

// Writes size bytes as the file named by path, a path the program holds in code page 437 (the
// names of dos_files.h). 0, or the DOS error of the step that failed (LastFileHostError tells the
// host's reason behind it).
int WriteWholeFile(const char* path, const void* bytes, size_t size);
// The same for a path as the host's file system spells it (CreateHostFile: any bytes, no code
// page 437 names), for programs that take their paths from the host.
int WriteWholeHostFile(const char* hostPath, const void* bytes, size_t size);

}  // namespace pc
