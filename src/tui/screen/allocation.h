// The toolkit's one allocation function. Windows, shadows, menus, lists and question boxes take
// every buffer from it, so that the out-of-memory paths can be tried: a gate, when one is set, is
// asked before each allocation (the tests' switch in tests/hooks sets one).
#pragma once

#include <cstddef>

// size bytes, zero-filled, or null when memory runs out (or the gate refuses).
void* ToolkitAlloc(size_t size);
// Frees what ToolkitAlloc gave; null does nothing.
void ToolkitFree(void* block);

// Asked before every allocation: false makes it fail as when memory runs out. Null: none.
using AllocationGate = bool (*)();
void SetAllocationGate(AllocationGate gate);

// Blocks given by ToolkitAlloc and not yet freed.
long LiveAllocations();
