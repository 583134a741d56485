#include "tui/entry/cursor_shape.h"

#include "tui/screen/interrupt_call.h"

int SetCursorShape(int hidden, int start, int end) {
  if (start < 0 || start > 13 || end < 0 || end > 13) return -1;
  InterruptRegs r;
  r.ah = 0x01;
  r.ch = static_cast<uint16_t>(hidden ? (start | 0x10) : (start & 0x0F));
  r.cl = static_cast<uint16_t>(end);
  CallInterrupt(0x10, &r, &r);
  return 0;
}

void ShowCursor() {
  if (IsMonochromeDisplay()) {
    SetCursorShape(0, 11, 12);
  } else {
    SetCursorShape(0, 6, 7);
  }
}

void HideCursor() {
  if (IsMonochromeDisplay()) {
    SetCursorShape(0, 13, 0);
  } else {
    SetCursorShape(0, 8, 0);
  }
}

int ReadEquipment() {
  InterruptRegs r;
  CallInterrupt(0x11, &r, &r);
  switch ((r.al >> 4) & 3) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 0;
    default: return 1;
  }
}

int IsMonochromeDisplay() { return ReadEquipment() == 0 ? 1 : 0; }
int IsColourDisplay() { return ReadEquipment() != 0 ? 1 : 0; }
