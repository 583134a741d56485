// Looks at the screen while the program runs: keys typed at virtual times, and checks run from
// the idle task (every key wait and poll runs it) once the clock has reached their time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace probe {

// Installs the probe as the idle task and forgets earlier checks. Times count from now.
void Start();
// A key at t ms from Start: text characters, or an extended key by scan code.
void Type(uint64_t t, const std::string& text);
void TypeExtended(uint64_t t, uint8_t scanCode);
void TypeKey(uint64_t t, uint8_t character, uint8_t scanCode);
// check runs from the idle task once t ms have passed since Start.
void At(uint64_t t, std::function<void()> check);
// Checks not run yet.
int Pending();
// The idle task also runs this (the program's own idle task, for example), or nothing.
void AlsoRun(void (*idle)());

}  // namespace probe
