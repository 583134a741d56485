#include "tui/screen/allocation.h"

#include <cstdlib>

namespace {

long gLive = 0;
int gCallsUntilFailure = 0;  // 0: no failure asked for
bool gFailFromThenOn = false;

// True when this call is to fail.
bool TakeFailure() {
  if (gCallsUntilFailure > 0) {
    if (--gCallsUntilFailure > 0) return false;
    if (!gFailFromThenOn) return true;
    gCallsUntilFailure = 0;  // the failing call is reached: from now on every call fails
    return true;
  }
  return gFailFromThenOn;
}

}  // namespace

void* ToolkitAlloc(size_t size) {
  if (TakeFailure()) return nullptr;
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (block) ++gLive;
  return block;
}

void ToolkitFree(void* block) {
  if (!block) return;
  std::free(block);
  --gLive;
}

void FailAllocations(int nth, bool all) {
  gCallsUntilFailure = nth > 0 ? nth : 0;
  gFailFromThenOn = all;
}

long LiveAllocations() { return gLive; }
