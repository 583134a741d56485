#include "tui/screen/mouse.h"

#include "pc/memory.h"
#include "tui/screen/interrupt_call.h"

int MousePresent = 0;
int PointerLevel = -1;

namespace {

void MouseFunction(int function) {
  InterruptRegs r;
  r.al = static_cast<uint16_t>(function);
  CallInterrupt(0x33, &r, &r);
}

}  // namespace

int MouseReset() {
  // The vector's first byte, the low byte of the handler's offset, at absolute address 0xCC.
  if (pc::PeekByte(0, 0xCC) == 0) return 0;
  InterruptRegs r;
  CallInterrupt(0x33, &r, &r);
  const int answer = static_cast<int16_t>((r.ah << 8) | r.al);
  if (answer == -1) MousePresent = 1;
  return answer;
}

void HidePointer() {
  MouseFunction(2);
  --PointerLevel;
}

void ShowPointer() {
  MouseFunction(1);
  if (PointerLevel != 0) ++PointerLevel;
}

void ShowPointerIfHidden() {
  if (MousePresent && PointerLevel == -1) ShowPointer();
}

void HidePointerIfShown() {
  if (MousePresent && PointerLevel == 0) HidePointer();
}

void HidePointerWhenPresent() {
  if (MousePresent) HidePointer();
}

void ShowPointerWhenPresent() {
  if (MousePresent) ShowPointer();
}
