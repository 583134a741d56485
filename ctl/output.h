// kvtctl's standard output: the result and nothing else.
#pragma once

#include <string>

// Writes text on standard output and flushes it. EXIT_DONE, or EXIT_FILE with the reason on
// standard error when it cannot be written (a full disk). When the reader has gone (a pipe whose
// reading end is closed: `kvtctl logs | head -1`) nothing is told: EXIT_FILE, and
// OutputReaderGone() is true from then on.
int PrintOutput(const std::string& text);
bool OutputReaderGone();
// Ends the program as a filter ends whose reader has gone: by SIGPIPE's default action (exit
// status 141 in the shell), silently.
[[noreturn]] void EndForTheGoneReader();
