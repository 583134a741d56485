#include "support/test_machine.h"

#include "app/link_notice.h"
#include "link/link_reporter.h"

void HeadlessTest::SetUp() {
  InstallLinkNotice();
  StartHeadless({});
}

void HeadlessTest::TearDown() {
  pc::StopMachine();
  SetLinkReporter(nullptr);
}

void HeadlessTest::StartHeadless(pc::MachineOptions options) {
  options.headless = true;
  options.virtualClock = true;
  std::string error;
  ASSERT_TRUE(pc::StartMachine(options, &error)) << error;
}
