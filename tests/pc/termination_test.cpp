// A termination asked for at a safe point ends the process as its signal would.
#include <gtest/gtest.h>

#include <csignal>

#include "pc/machine.h"
#include "support/test_machine.h"

namespace {

using TerminationTest = HeadlessTest;

TEST_F(TerminationTest, ASignalThatTerminatesEndsTheProcessByItself) {
  EXPECT_EXIT(
      {
        pc::RequestTermination(SIGTERM);
        pc::CheckTermination();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A signal whose default is to be ignored does not end the process when raised: the process
// still ends, with the status a shell shows for the signal.
TEST_F(TerminationTest, ASignalThatWouldNotTerminateStillEndsTheProgram) {
  EXPECT_EXIT(
      {
        pc::RequestTermination(SIGURG);
        pc::CheckTermination();
        std::exit(0);
      },
      ::testing::ExitedWithCode(128 + SIGURG), "");
}

}  // namespace
