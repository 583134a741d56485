/*
 * Puts the screen toolkit's global settings back to fixed values around each test and checks that
 * it leaves as many live allocations as it found.
 */
#include "support/toolkit_test.h"

#include "hooks/allocation_faults.h"
#include "tui/screen/allocation.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/menu_parts.h"
#include "tui/screen/mouse.h"
#include "tui/screen/shadow.h"
#include "tui/screen/video.h"

namespace {
void ResetToolkit() {
  FailAllocations(0, false);
  SetShadow(SHADOW_NONE, 7, 0, 0);
}
}  // namespace

void ToolkitTest::SetUp() {
  HeadlessTest::SetUp();
  BrightBackgrounds = false;
  InitVideo();
  SetIdleTask(nullptr);
  MousePresent = 0;
  PointerLevel = -1;
  ActiveMenus = 0;
  ResetToolkit();
  // Counted last, so that buffers made during the setup are not taken for leaks.
  liveAtStart_ = LiveAllocations();
}

void ToolkitTest::TearDown() {
  ResetToolkit();
  EXPECT_EQ(LiveAllocations(), liveAtStart_) << "a buffer was leaked";
  HeadlessTest::TearDown();
}
