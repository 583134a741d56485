// kvtctl's standard output: the result and nothing else.
#pragma once

#include <string>

// Writes text on standard output and flushes it. EXIT_DONE, or EXIT_FILE with the reason on
// standard error when it cannot be written (a closed pipe, a full disk).
int PrintOutput(const std::string& text);
