// Replays the fuzz inputs of the overview and the views (the seed corpus and every input a
// fuzzing run found a fault with) through the fuzz targets' own harnesses, without libFuzzer.
#include <gtest/gtest.h>

#include "fuzz/harness/fuzz_files.h"
#include "fuzz/harness/status_overview.h"
#include "fuzz/harness/views.h"
#include "support/test_machine.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/video.h"

namespace {

using fuzz::FuzzFile;
using fuzz::ReadFuzzFiles;

class ScreenFuzzInputsTest : public ScreenReadyTest {};

TEST_F(ScreenFuzzInputsTest, OverviewSeedsAndRegressions) {
  const std::vector<FuzzFile> seeds = ReadFuzzFiles("corpus", "fuzz_status_overview");
  ASSERT_FALSE(seeds.empty()) << "no seed corpus under " << fuzz::FuzzSourceDir();
  for (const auto& kind : {"corpus", "regressions"}) {
    for (const FuzzFile& file : ReadFuzzFiles(kind, "fuzz_status_overview")) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(fuzz::RunOverviewInput(file.bytes.data(), file.bytes.size()), "");
    }
  }
}

TEST_F(ScreenFuzzInputsTest, ViewSeedsAndRegressions) {
  const std::vector<FuzzFile> seeds = ReadFuzzFiles("corpus", "fuzz_views");
  ASSERT_FALSE(seeds.empty()) << "no seed corpus under " << fuzz::FuzzSourceDir();
  for (const auto& kind : {"corpus", "regressions"}) {
    for (const FuzzFile& file : ReadFuzzFiles(kind, "fuzz_views")) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(fuzz::RunViewInput(file.bytes.data(), file.bytes.size()), "");
    }
  }
}

}  // namespace
