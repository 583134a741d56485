// libFuzzer target: the setup file loader on arbitrary file contents.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/current_path.h"
#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/setup_file.h"

namespace {

char gDirectory[] = "/tmp/kvt-fuzz-XXXXXX";

void RemoveDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(gDirectory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartFuzzMachine("fuzz_setup_file");
  if (!mkdtemp(gDirectory)) {
    std::perror("fuzz_setup_file: mkdtemp");
    std::abort();
  }
  std::atexit(RemoveDirectory);
  // The file lives in a directory of its own, set as the Path command sets one.
  CurrentPath.drive[0] = '\0';
  std::snprintf(CurrentPath.directory, sizeof CurrentPath.directory, "%s/", gDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_setup_file", fuzz::RunSetupFileInput(data, size));
  return 0;
}
