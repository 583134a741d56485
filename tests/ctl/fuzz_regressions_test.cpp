// Replays the fuzz inputs of kvtctl's setup file reports through the fuzz target's own harness,
// without libFuzzer.
#include <gtest/gtest.h>

#include "ctl/setup_diff.h"
#include "fuzz/harness/fuzz_files.h"
#include "fuzz/harness/setup_report.h"
#include "fuzz/harness/visit_records.h"
#include "model/setup_file_codec.h"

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
  const DeviceBlocks defaults = InitialDeviceImage();
  uint8_t file[SETUP_FILE_SIZE];
  SetupFileFromImage(defaults, file);
  EXPECT_EQ(fuzz::RunSetupReportInput(file, sizeof file), "");
  DeviceBlocks image = defaults;
  ASSERT_TRUE(SetupImageFromFile(file, sizeof file, &image));
  EXPECT_TRUE(SetupDifferences(defaults, image, DiffScope::All).empty());
  file[1869] ^= 1;  // the status block's fault word, high byte
  EXPECT_EQ(fuzz::RunSetupReportInput(file, sizeof file), "");
  ASSERT_TRUE(SetupImageFromFile(file, sizeof file, &image));
  EXPECT_EQ(SetupDifferences(defaults, image, DiffScope::All).size(), 1u);
  EXPECT_TRUE(SetupDifferences(defaults, image, DiffScope::Setup).empty());
}

TEST(VisitRecordsFuzzInputs, SeedsAndRegressions) {
  ASSERT_FALSE(fuzz::ReadFuzzFiles("corpus", "fuzz_visit_records").empty())
      << "no seed corpus under " << fuzz::FuzzSourceDir();
  for (const auto& kind : {"corpus", "regressions"}) {
    for (const fuzz::FuzzFile& file : fuzz::ReadFuzzFiles(kind, "fuzz_visit_records")) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(fuzz::RunVisitRecordsInput(file.bytes.data(), file.bytes.size()), "");
    }
  }
}

// The harness's checks can fail: a page with a raw control byte or an open cell is caught.
TEST(VisitRecordsFuzzInputs, TheChecksCatchABrokenPage) {
  EXPECT_TRUE(fuzz::CleanUtf8("a\n\u2190"));
  EXPECT_FALSE(fuzz::CleanUtf8("a\x1b"));
  EXPECT_FALSE(fuzz::CleanUtf8("\xc3"));
  EXPECT_FALSE(fuzz::CleanUtf8("\xc0\xaf"));
  EXPECT_EQ(fuzz::CountOf("<td>a</td><td class=\"x\">", "<td"), 2u);
}

}  // namespace
