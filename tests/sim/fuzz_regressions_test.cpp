// Replays the simulated monitor's fuzz inputs (the seed corpus and every input a fuzzing run
// found a fault with) through the fuzz target's own harness, without libFuzzer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/harness/fuzz_files.h"
#include "fuzz/harness/sim_requests.h"

namespace {

using fuzz::FuzzFile;
using fuzz::ReadFuzzFiles;

void Replay(const std::vector<FuzzFile>& files) {
  for (const FuzzFile& file : files) {
    SCOPED_TRACE(file.name);
    size_t frames = 0;
    EXPECT_EQ(fuzz::RunSimInput(file.bytes.data(), file.bytes.size(), &frames), "");
    // The seeds named request_ and paced_ ask the monitor's node for a block of the map: they
    // check that the harness gets the answer out.
    if (file.name.rfind("request_", 0) == 0 || file.name.rfind("paced_", 0) == 0) {
      EXPECT_EQ(frames, 1u);
    }
  }
}

TEST(SimFuzzInputsTest, SeedsAndRegressions) {
  const std::vector<FuzzFile> seeds = ReadFuzzFiles("corpus", "fuzz_sim_requests");
  ASSERT_GT(seeds.size(), 10u) << "no seed corpus under " << fuzz::FuzzSourceDir();
  Replay(seeds);
  Replay(ReadFuzzFiles("regressions", "fuzz_sim_requests"));
}

}  // namespace
