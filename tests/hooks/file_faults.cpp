#include "hooks/file_faults.h"

#include <cerrno>

#include "pc/host/file_calls.h"

namespace pc {
namespace {

int gFaultErrno[FILE_STEP_COUNT] = {};
int gFaultTimes[FILE_STEP_COUNT] = {};
long long gDiskSpace = -1;

// True (with errno set) when a fault is pending for the step.
bool Faulted(FileStep step) {
  if (gFaultTimes[step] <= 0) return false;
  --gFaultTimes[step];
  errno = gFaultErrno[step];
  return true;
}

int FaultyCreateTemp(char* pattern) {
  return Faulted(FILE_STEP_CREATE) ? -1 : HostFileCalls().createTemp(pattern);
}

int FaultyOpen(const char* path, int flags) {
  return Faulted(FILE_STEP_OPEN) ? -1 : HostFileCalls().open(path, flags);
}

ssize_t FaultyRead(int fd, void* buffer, size_t count) {
  return Faulted(FILE_STEP_READ) ? -1 : HostFileCalls().read(fd, buffer, count);
}

// A full disk first, then a fault; a write that does not fit puts what does.
ssize_t FaultyWrite(int fd, const void* bytes, size_t count) {
  if (gDiskSpace >= 0 && static_cast<long long>(count) > gDiskSpace) {
    count = static_cast<size_t>(gDiskSpace);
  }
  if (count == 0) {
    errno = ENOSPC;
    return -1;
  }
  if (Faulted(FILE_STEP_WRITE)) return -1;
  const ssize_t n = HostFileCalls().write(fd, bytes, count);
  if (n > 0 && gDiskSpace >= 0) gDiskSpace -= n;
  return n;
}

int FaultySync(int fd) { return Faulted(FILE_STEP_SYNC) ? -1 : HostFileCalls().sync(fd); }

int FaultyRename(const char* from, const char* to) {
  return Faulted(FILE_STEP_RENAME) ? -1 : HostFileCalls().rename(from, to);
}

constexpr FileCalls kFaultyCalls{FaultyCreateTemp, FaultyOpen, FaultyRead,
                                 FaultyWrite,      FaultySync, FaultyRename};

}  // namespace

void FailFileStep(FileStep step, int error, int times) {
  if (step < 0 || step >= FILE_STEP_COUNT) return;
  gFaultErrno[step] = error;
  gFaultTimes[step] = times;
  SetFileCalls(&kFaultyCalls);
}

void LimitDiskSpace(long long bytes) {
  gDiskSpace = bytes < 0 ? -1 : bytes;
  SetFileCalls(&kFaultyCalls);
}

void ClearFileFaults() {
  for (int step = 0; step < FILE_STEP_COUNT; ++step) gFaultTimes[step] = 0;
  gDiskSpace = -1;
  SetFileCalls(nullptr);
}

}  // namespace pc
