// The host calls under the DOS file services (dos_files) where a disk fault shows: creating the
// temporary file, opening a file to read or to write in place, reading, writing, syncing and
// renaming. They go through a table that can be replaced, so that the faults of a full or failing
// disk can be tried (the tests' switches in tests/hooks replace it).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pc {

// Each returns what its POSIX call returns, with errno set on a failure.
struct FileCalls {
  int (*createTemp)(char* pattern);          // mkostemp(pattern, O_CLOEXEC)
  int (*open)(const char* path, int flags);  // open(path, flags), never with O_CREAT
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*sync)(int fd);  // fsync
  int (*rename)(const char* from, const char* to);
};

// The calls in use.
const FileCalls& CurrentFileCalls();
// The host's own calls.
const FileCalls& HostFileCalls();
// calls replace the host's until it is called again; null puts the host's back.
void SetFileCalls(const FileCalls* calls);

}  // namespace pc
