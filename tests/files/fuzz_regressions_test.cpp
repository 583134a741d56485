// Replays the setup file loader's fuzz inputs through the fuzz target's own harness, without
// libFuzzer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "files/current_path.h"
#include "fuzz/harness/fuzz_files.h"
#include "fuzz/harness/setup_file.h"
#include "support/test_machine.h"

namespace {

using fuzz::FuzzFile;
using fuzz::ReadFuzzFiles;

class SetupFileFuzzInputsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_NE(mkdtemp(directory_), nullptr);
    CurrentPath.drive[0] = '\0';
    // mkdtemp has written the real name over the X's in directory_, and a current directory ends
    // in "/".
    std::snprintf(CurrentPath.directory, sizeof CurrentPath.directory, "%s/", directory_);
  }
  void TearDown() override {
    std::error_code ignored;
    // With an error code given, remove_all reports a failure there instead of throwing out of
    // TearDown.
    std::filesystem::remove_all(directory_, ignored);
    // The current path still names the directory just removed, so it is set afresh.
    InitCurrentPath();
    HeadlessTest::TearDown();
  }
  char directory_[32] = "/tmp/kvt-setup-fuzz-XXXXXX";
};

TEST_F(SetupFileFuzzInputsTest, SeedsAndRegressions) {
  // Without this check a missing corpus would leave the loop below with no seeds to run, and the
  // test could pass.
  ASSERT_FALSE(ReadFuzzFiles("corpus", "fuzz_setup_file").empty())
      << "no seed corpus under " << fuzz::FuzzSourceDir();
  for (const auto& kind : {"corpus", "regressions"}) {
    for (const FuzzFile& file : ReadFuzzFiles(kind, "fuzz_setup_file")) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(fuzz::RunSetupFileInput(file.bytes.data(), file.bytes.size()), "");
    }
  }
}

}  // namespace
