// The tests' switch for the toolkit's allocations (tui/screen/allocation.h).
#pragma once

// Makes allocations fail: nth 0 none, 1 the next call, 2 the one after, …; with all, that call and
// every later one fail (all with nth 0 makes the next and every later call fail). Calling it again
// replaces the previous request; FailAllocations(0, false) ends all failures.
void FailAllocations(int nth, bool all);
