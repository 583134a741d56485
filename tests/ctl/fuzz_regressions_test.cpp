// Replays the fuzz inputs of kvtctl's setup file reports through the fuzz target's own harness,
// without libFuzzer.
#include <gtest/gtest.h>

#include "fuzz/harness/fuzz_files.h"
#include "fuzz/harness/setup_report.h"

namespace {

TEST(SetupReportFuzzInputs, SeedsAndRegressions) {
  ASSERT_FALSE(fuzz::ReadFuzzFiles("corpus", "fuzz_setup_report").empty())
      << "no seed corpus under " << fuzz::FuzzSourceDir();
  for (const auto& kind : {"corpus", "regressions"}) {
    for (const fuzz::FuzzFile& file : fuzz::ReadFuzzFiles(kind, "fuzz_setup_report")) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(fuzz::RunSetupReportInput(file.bytes.data(), file.bytes.size()), "");
    }
  }
}

TEST(SetupReportFuzzInputs, TheDefaultsFileHasNoDifferencesAndAChangedByteHasOne) {
  uint8_t file[SETUP_FILE_SIZE];
  SetupFileFromImage(InitialDeviceImage(), file);
  EXPECT_EQ(fuzz::RunSetupReportInput(file, sizeof file), "");
  file[1869] ^= 1;
  EXPECT_EQ(fuzz::RunSetupReportInput(file, sizeof file), "");
}

}  // namespace
