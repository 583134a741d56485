#include "support/test_machine.h"

#include "app/link_notice.h"
#include "link/block_transfers.h"
#include "link/link_reporter.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/video.h"

void HeadlessTest::SetUp() {
  InstallLinkNotice();
  StartHeadless(Options());
}

void HeadlessTest::TearDown() {
  pc::StopMachine();
  KvtLink().reporter = nullptr;
}

void HeadlessTest::StartHeadless(pc::MachineOptions options) {
  options.headless = true;
  options.virtualClock = true;
  std::string error;
  ASSERT_TRUE(pc::StartMachine(options, &error)) << error;
}

void ScreenReadyTest::SetUp() {
  HeadlessTest::SetUp();
  InitVideo();
  SelectColorScheme(0);
  SetBackgroundIntensity(1);
}
