#include "tui/screen/allocation.h"

#include <cstdlib>

namespace {

long gLive = 0;
AllocationGate gGate = nullptr;

}  // namespace

void* ToolkitAlloc(size_t size) {
  if (gGate && !gGate()) return nullptr;
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (block) ++gLive;
  return block;
}

void ToolkitFree(void* block) {
  if (!block) return;
  std::free(block);
  --gLive;
}

void SetAllocationGate(AllocationGate gate) { gGate = gate; }

long LiveAllocations() { return gLive; }
