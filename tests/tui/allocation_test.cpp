#include "tui/screen/allocation.h"

#include <gtest/gtest.h>

#include <vector>

#include "hooks/allocation_faults.h"

namespace {

// Which of the next five calls succeed after FailAllocations(nth, all).
std::vector<bool> Outcomes(int nth, bool all) {
  FailAllocations(nth, all);
  std::vector<bool> ok;
  std::vector<void*> blocks;
  for (int i = 0; i < 5; ++i) {
    void* p = ToolkitAlloc(16);
    ok.push_back(p != nullptr);
    blocks.push_back(p);
  }
  FailAllocations(0, false);
  for (void* p : blocks) ToolkitFree(p);
  return ok;
}

TEST(AllocationTest, FailsTheRequestedCalls) {
  const long live = LiveAllocations();
  EXPECT_EQ(Outcomes(0, false), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_EQ(Outcomes(1, false), (std::vector<bool>{false, true, true, true, true}));
  EXPECT_EQ(Outcomes(3, false), (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(Outcomes(3, true), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(Outcomes(0, true), (std::vector<bool>{false, false, false, false, false}));
  EXPECT_EQ(LiveAllocations(), live);
}

TEST(AllocationTest, BlocksAreZeroFilledAndCounted) {
  const long live = LiveAllocations();
  auto* p = static_cast<unsigned char*>(ToolkitAlloc(100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(LiveAllocations(), live + 1);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0) << i;
  ToolkitFree(p);
  ToolkitFree(nullptr);
  EXPECT_EQ(LiveAllocations(), live);
}

}  // namespace
