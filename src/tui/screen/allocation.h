// The toolkit's one allocation function. Windows, shadows, menus, lists and question boxes take
// every buffer from it, so that tests can make an allocation fail and check the out-of-memory
// paths.
#pragma once

#include <cstddef>

// size bytes, zero-filled, or null when memory runs out (or a failure was asked for).
void* ToolkitAlloc(size_t size);
// Frees what ToolkitAlloc gave; null does nothing.
void ToolkitFree(void* block);

// Makes allocations fail: nth 0 none, 1 the next call, 2 the one after, …; with all, that call and
// every later one fail (all with nth 0 makes the next and every later call fail). Calling it again
// replaces the previous request; FailAllocations(0, false) ends all failures.
void FailAllocations(int nth, bool all);

// Blocks given by ToolkitAlloc and not yet freed.
long LiveAllocations();
