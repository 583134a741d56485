#include "app/critical_error.h"

#include "pc/cpu.h"
#include "pc/critical_error.h"
#include "tui/screen/interrupt_call.h"

namespace {
uint16_t gSavedSegment = 0;
uint16_t gSavedOffset = 0;
bool gInstalled = false;
}  // namespace

void CriticalErrorHook() {
  pc::CriticalErrorFrame& frame = pc::CurrentCriticalError();
  if (!(frame.errorWord & 0x8000)) {
    frame.action = 3;  // fail the request, without asking Abort, Retry, Fail
    frame.result = 0x80 + (frame.errorCode & 0xFF);
    return;
  }
  if (pc::InterruptHandler previous = pc::HandlerAt({gSavedSegment, gSavedOffset})) previous();
}

void InstallCriticalErrorHook() {
  InterruptRegs r;
  r.ah = 0x35;
  r.al = 0x24;
  CallInterrupt(0x21, &r, &r);
  gSavedSegment = r.es;
  gSavedOffset = static_cast<uint16_t>((r.bh << 8) | r.bl);
  const pc::FarAddress hook = pc::HandlerAddress(CriticalErrorHook);
  InterruptRegs set;
  set.ah = 0x25;
  set.al = 0x24;
  set.ds = hook.segment;
  set.dh = static_cast<uint16_t>(hook.offset >> 8);
  set.dl = static_cast<uint16_t>(hook.offset & 0xFF);
  CallInterrupt(0x21, &set, &set);
  gInstalled = true;
}

void RestoreCriticalErrorHook() {
  if (!gInstalled) return;
  InterruptRegs set;
  set.ah = 0x25;
  set.al = 0x24;
  set.ds = gSavedSegment;
  set.dh = static_cast<uint16_t>(gSavedOffset >> 8);
  set.dl = static_cast<uint16_t>(gSavedOffset & 0xFF);
  CallInterrupt(0x21, &set, &set);
  gInstalled = false;
}
