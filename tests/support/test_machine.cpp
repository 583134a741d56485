#include "support/test_machine.h"

void HeadlessTest::StartHeadless(pc::MachineOptions options) {
  options.headless = true;
  options.virtualClock = true;
  std::string error;
  ASSERT_TRUE(pc::StartMachine(options, &error)) << error;
}
