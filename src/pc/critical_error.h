// DOS's critical-error interrupt (24h): a disk error during a file request calls the handler in
// vector 24h, which decides whether the request fails at once.
#pragma once

#include <cstdint>

namespace pc {

// What the handler sees and answers while it runs.
struct CriticalErrorFrame {
  uint16_t errorWord = 0;  // AX as DOS passes it: bit 7 of the high byte set for a non-disk error
  uint16_t errorCode = 0;  // DI: 0 write-protected, 2 drive not ready, …
  int action = 3;          // 0 ignore, 1 retry, 2 abort, 3 fail
  int result = 0;          // the request's error result when it fails
};

CriticalErrorFrame& CurrentCriticalError();

// A file request met a critical error: runs the handler in vector 24h and answers the error
// result the request then fails with. Without a handler of the program the request fails with
// 0x80 plus the code, as nothing can prompt the user on this machine.
int RaiseCriticalError(uint16_t errorWord, uint16_t errorCode);

}  // namespace pc
