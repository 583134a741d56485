#include "hooks/allocation_faults.h"

#include "tui/screen/allocation.h"

namespace {

int gCallsUntilFailure = 0;  // 0: no failure asked for
bool gFailFromThenOn = false;

// The gate: false when this call is to fail.
bool MayAllocate() {
  if (gCallsUntilFailure > 0) {
    if (--gCallsUntilFailure > 0) return true;
    if (!gFailFromThenOn) return false;
    gCallsUntilFailure = 0;  // the failing call is reached: from now on every call fails
    return false;
  }
  return !gFailFromThenOn;
}

}  // namespace

void FailAllocations(int nth, bool all) {
  gCallsUntilFailure = nth > 0 ? nth : 0;
  gFailFromThenOn = all;
  SetAllocationGate(gCallsUntilFailure > 0 || gFailFromThenOn ? MayAllocate : nullptr);
}
