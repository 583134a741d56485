#include "pc/critical_error.h"

#include "pc/cpu.h"

namespace pc {
namespace {
CriticalErrorFrame gFrame;
}

CriticalErrorFrame& CurrentCriticalError() { return gFrame; }

int RaiseCriticalError(uint16_t errorWord, uint16_t errorCode) {
  gFrame = CriticalErrorFrame{errorWord, errorCode, 3, 0x80 + (errorCode & 0xFF)};
  if (InterruptHandler handler = HandlerAt(GetVector(0x24))) handler();
  return gFrame.result;
}

}  // namespace pc
