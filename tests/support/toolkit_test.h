// A headless machine with the toolkit's globals as at program load, and a check that a test gives
// back every buffer it took from the toolkit's allocator.
#pragma once

#include "support/test_machine.h"

class ToolkitTest : public HeadlessTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  long liveAtStart_ = 0;
};
