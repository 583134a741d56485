// Replays the response receiver's fuzz inputs (the seed corpus and every input a fuzzing run
// found a fault with) through the fuzz target's own harness, without libFuzzer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/harness/fuzz_files.h"
#include "fuzz/harness/response_receiver.h"
#include "link/block_transfers.h"
#include "link/serial_driver.h"
#include "support/test_machine.h"

namespace {

using fuzz::FuzzFile;
using fuzz::ReadFuzzFiles;

class ReceiverFuzzInputsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(OpenLink(0), SERIAL_OK);
  }
  void TearDown() override {
    CloseLink();
    gSerialPorts[0] = SerialPortDefaults(0);
    HeadlessTest::TearDown();
  }

  static void Replay(const std::vector<FuzzFile>& files) {
    for (const FuzzFile& file : files) {
      SCOPED_TRACE(file.name);
      LinkResult result = LINK_FUNCTION_ERROR;
      EXPECT_EQ(fuzz::RunReceiverInput(file.bytes.data(), file.bytes.size(), &result), "");
      // The seeds named ok_ carry a right response: they check that the harness delivers it.
      if (file.name.rfind("ok_", 0) == 0) {
        EXPECT_EQ(result, LINK_OK);
      }
    }
  }
};

TEST_F(ReceiverFuzzInputsTest, SeedsAndRegressions) {
  const std::vector<FuzzFile> seeds = ReadFuzzFiles("corpus", "fuzz_response_receiver");
  ASSERT_GT(seeds.size(), 10u) << "no seed corpus under " << fuzz::FuzzSourceDir();
  Replay(seeds);
  Replay(ReadFuzzFiles("regressions", "fuzz_response_receiver"));
}

}  // namespace
