// The tests' disk faults under the DOS file services: they replace the file services' host calls
// (pc/host/file_calls.h) while a fault or a limit is set.
#pragma once

namespace pc {

// The next `times` calls of the step fail with the host error `error` (errno). FILE_STEP_CREATE
// is the temporary file's creation, FILE_STEP_OPEN the opening of a file to read or to write in
// place.
enum FileStep {
  FILE_STEP_CREATE,
  FILE_STEP_OPEN,
  FILE_STEP_READ,
  FILE_STEP_WRITE,
  FILE_STEP_SYNC,
  FILE_STEP_RENAME,
  FILE_STEP_COUNT
};
void FailFileStep(FileStep step, int error, int times = 1);
// Lets the disk take only `bytes` more bytes of writes (a write beyond that puts what fits and
// then fails with ENOSPC); −1 lifts the limit.
void LimitDiskSpace(long long bytes);
// Ends every fault and limit.
void ClearFileFaults();

}  // namespace pc
