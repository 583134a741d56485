// The DOS file services on the host's file system: files by handle, raw bytes, the directory
// search with attribute filtering and the working directory. Results are DOS error codes (0 for
// success); a disk-level error (write-protected or read-only medium, full disk, I/O error, medium
// gone) goes through the critical-error interrupt and the request fails with what it answers
// (0x80 + the code with the program's handler installed).
//
// Paths are host paths with "/" as the separator. A path that starts with a drive ("D:") names a
// drive this machine does not have and fails with DOS_INVALID_DRIVE. Names keep their case and
// are taken literally, except in the last part of a search pattern, where "*" and "?" are
// wildcards and letters match in either case.
//
// The program holds names and paths in code page 437, the host spells them in UTF-8: a path
// given is converted for the host, and a name or path given back (a search's entry, the working
// directory) is in code page 437, with "?" for each character the code page lacks (and each
// byte that is not UTF-8). So what the program shows can be given back: a part of a path with
// "?" that names no entry as it is spelt is taken as the entry of its directory that shows as it,
// when exactly one does (otherwise as it is spelt, "?" and all).
//
// A symbolic link in a sticky directory that anybody may write (as /tmp is) is followed only when
// this user or the directory's owner owns it; every call on a path through another one fails with
// DOS_ACCESS_DENIED (FileExists answers 0), so that a link planted there leads nowhere.
//
// Writing never tears a file: CreateFile writes into a hidden temporary file beside the target
// (".name.XXXXXX"), and CloseFile syncs it and renames it over the name, with the old file's
// permissions (or 0644 under the umask). Until then the old file stays as it was; an error at
// any step removes the temporary file and is reported. The one exception: a writable file in a
// directory where this user may not create the temporary file is written in place (emptied at
// CreateFile, synced at CloseFile); an error then leaves it cut short, and is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// DOS error codes.
inline constexpr int DOS_OK = 0;
inline constexpr int DOS_FILE_NOT_FOUND = 2;
inline constexpr int DOS_PATH_NOT_FOUND = 3;
inline constexpr int DOS_TOO_MANY_OPEN_FILES = 4;
inline constexpr int DOS_ACCESS_DENIED = 5;
inline constexpr int DOS_INVALID_HANDLE = 6;
inline constexpr int DOS_INSUFFICIENT_MEMORY = 8;
inline constexpr int DOS_INVALID_DRIVE = 15;
inline constexpr int DOS_NO_MORE_FILES = 18;
inline constexpr int DOS_GENERAL_FAILURE = 31;

// Critical-error codes passed to the critical-error interrupt.
inline constexpr uint16_t CRITICAL_WRITE_PROTECTED = 0x00;
inline constexpr uint16_t CRITICAL_DRIVE_NOT_READY = 0x02;
inline constexpr uint16_t CRITICAL_WRITE_FAULT = 0x0A;
inline constexpr uint16_t CRITICAL_READ_FAULT = 0x0B;
inline constexpr uint16_t CRITICAL_GENERAL_FAILURE = 0x0C;

// File attributes. On the host: a name starting with "." is hidden; a directory is a directory;
// an entry that is neither a directory nor a regular file (a device, FIFO or socket) is a system
// file; a regular file has the archive bit, and the read-only bit when nobody may write it.
inline constexpr uint8_t ATTR_READ_ONLY = 0x01;
inline constexpr uint8_t ATTR_HIDDEN = 0x02;
inline constexpr uint8_t ATTR_SYSTEM = 0x04;
inline constexpr uint8_t ATTR_VOLUME_LABEL = 0x08;
inline constexpr uint8_t ATTR_DIRECTORY = 0x10;
inline constexpr uint8_t ATTR_ARCHIVE = 0x20;

// The longest name the directory search gives (the host's limit) with its terminating zero.
inline constexpr size_t DOS_NAME_SIZE = 256;

// Open files at once (handles DOS_FIRST_HANDLE and up; 0 to 4 are the standard devices).
inline constexpr int DOS_FIRST_HANDLE = 5;
inline constexpr int DOS_HANDLE_COUNT = 15;

using FileHandle = int;

// Whether the host may follow the symbolic links on the way to the host path (UTF-8, as the host
// spells it) by the rule above: false when one of them is a link planted in a sticky directory
// that anybody may write (an empty path has none). For files the program opens without these
// services (a trace, a file read whole).
bool HostPathLinksMayBeFollowed(const std::string& hostPath);

// 1 when the path names an entry that is not a directory (an ordinary, read-only, hidden or
// system file), else 0.
int FileExists(const char* path);
// Opens the path for writing as a new, empty file. An existing file keeps its contents until
// CloseFile puts the new one in its place (unless it is written in place, above).
// DOS_ACCESS_DENIED for a directory, a read-only file or an entry that is not a regular file.
int CreateFile(const char* path, FileHandle* handle);
// CreateFile for a path as the host's file system spells it (any bytes but the zero; no code
// page 437 names, no "?" matching, no drive), for programs that take their paths from the host
// (kvtctl): the same temporary file, rename and rule of protected links.
int CreateHostFile(const char* hostPath, FileHandle* handle);
// Opens an existing regular file for reading; DOS_ACCESS_DENIED for a directory or an entry that
// is not a regular file (a FIFO never blocks the program).
int OpenFileRead(const char* path, FileHandle* handle);
// Raw bytes at the file position. Fewer bytes than asked are read only at the end of the file.
// A write that cannot put every byte on the disk fails (countWritten tells how many went) and
// spoils the file: CloseFile then discards it and answers the same error.
int ReadBytes(FileHandle handle, size_t count, void* buffer, size_t* countRead);
int WriteBytes(FileHandle handle, size_t count, const void* buffer, size_t* countWritten);
// Frees the handle in every case. For a file being written: syncs it and puts it under its name,
// or, after any error, removes it and answers the error (the old file is left as it was).
int CloseFile(FileHandle handle);
// Frees the handle; a file being written is removed and never put under its name (the old file
// stays; one written in place stays as far as it was written). For a writer that gives up
// half-way.
int DiscardFile(FileHandle handle);

// A directory search. The record carries the last entry found and the search's own state.
struct DirectorySearch {
  char name[DOS_NAME_SIZE];  // the entry's name as the directory spells it, in code page 437
  uint8_t attribute;
  uint64_t size;
  // The search's state: the open directory, what is searched for.
  void* stream;
  uint8_t attributeMask;
  char pattern[DOS_NAME_SIZE];  // code page 437, matched against the names as they show
  char directory[4096];         // the host's path
};

// Finds the first entry of the pattern's directory (up to its last "/"; the working directory
// without one) whose name (in code page 437) matches the pattern's last part and whose attributes
// are allowed: an entry with the hidden, system or directory attribute is found only when
// attributes has that bit too (read-only and archive entries are always found; there are no volume
// labels). DOS_NO_MORE_FILES when nothing matches, DOS_PATH_NOT_FOUND for a missing directory. The
// search stays open until FindNext answers an error or EndSearch is called.
int FindFirst(const char* pattern, uint8_t attributes, DirectorySearch* search);
int FindNext(DirectorySearch* search);
// Ends a search before its end (nothing happens for one that is over).
void EndSearch(DirectorySearch* search);

// 1 when the name matches the pattern: "*" any characters, "?" one, letters in either case;
// "*.*" (or any pattern ending in ".*") also matches a name without a dot.
int MatchesPattern(const char* pattern, const char* name);

// The host's working directory, absolute, zero-terminated in size bytes; DOS_PATH_NOT_FOUND when
// it does not fit (or is gone).
int GetWorkingDirectory(char* buffer, size_t size);

// Handles open now.
int OpenFileCount();

// The host's error number (errno) behind the error the last call of CreateFile, OpenFileRead,
// WriteBytes or CloseFile answered, for a report in the system's words; 0 when that call
// succeeded or failed for a reason of its own (a directory, an entry that is no regular file).
int LastFileHostError();

}  // namespace pc
