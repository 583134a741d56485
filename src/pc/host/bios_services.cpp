// The BIOS video, keyboard and serial services, the DOS services and the mouse driver of the
// virtual PC.
#include <algorithm>
#include <cstring>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/host/services.h"
#include "pc/host/video_hardware.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"

namespace pc {
namespace {

MouseDriverState gMouse;

int Columns() { return std::max<int>(1, PeekWord16(BIOS_DATA_SEGMENT, BDA_COLUMNS)); }
int LastRowOnScreen() {
  const int rows = PeekByte(BIOS_DATA_SEGMENT, BDA_ROWS);
  return rows ? rows : 24;
}

uint8_t* Cell(int page, int row, int col) {
  const int cols = Columns();
  const uint32_t offset = static_cast<uint32_t>(
      page * PeekWord16(BIOS_DATA_SEGMENT, BDA_PAGE_SIZE) + (row * cols + col) * 2);
  return RealPointer(TextSegment(), static_cast<uint16_t>(offset & 0x7FFF));
}

// Functions 06h and 07h: scroll the rectangle up or down by lines, blanking what comes in.
void ScrollWindow(CpuRegisters& r, bool down) {
  const int lastCol = Columns() - 1;
  const int lastRow = LastRowOnScreen();
  int top = r.ch(), left = r.cl(), bottom = std::min<int>(r.dh(), lastRow);
  int right = std::min<int>(r.dl(), lastCol);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int lines = (r.al() == 0 || r.al() >= height) ? height : r.al();
  const uint8_t attr = r.bh();
  const int page = PeekByte(BIOS_DATA_SEGMENT, BDA_ACTIVE_PAGE);
  const int width = right - left + 1;
  if (!down) {
    for (int row = top; row + lines <= bottom; ++row) {
      std::memmove(Cell(page, row, left), Cell(page, row + lines, left), width * 2);
    }
    for (int row = bottom - lines + 1; row <= bottom; ++row) {
      for (int col = left; col <= right; ++col) {
        uint8_t* c = Cell(page, row, col);
        c[0] = ' ';
        c[1] = attr;
      }
    }
  } else {
    for (int row = bottom; row - lines >= top; --row) {
      std::memmove(Cell(page, row, left), Cell(page, row - lines, left), width * 2);
    }
    for (int row = top; row < top + lines; ++row) {
      for (int col = left; col <= right; ++col) {
        uint8_t* c = Cell(page, row, col);
        c[0] = ' ';
        c[1] = attr;
      }
    }
  }
}

void SetCursorPosition(int page, int row, int col) {
  PokeWord16(BIOS_DATA_SEGMENT, static_cast<uint16_t>(BDA_CURSOR_POSITIONS + 2 * (page & 7)),
             static_cast<uint16_t>((row << 8) | col));
  if (page == PeekByte(BIOS_DATA_SEGMENT, BDA_ACTIVE_PAGE)) {
    const uint16_t location = static_cast<uint16_t>(row * Columns() + col);
    SetCrtcRegister(14, static_cast<uint8_t>(location >> 8));
    SetCrtcRegister(15, static_cast<uint8_t>(location));
  }
}

}  // namespace

void VideoBiosService(CpuRegisters& r) {
  switch (r.ah()) {
    case 0x00: {  // set mode: only the text modes, the screen cleared
      const uint8_t mode = r.al() & 0x7F;
      PokeByte8(BIOS_DATA_SEGMENT, BDA_VIDEO_MODE, mode);
      PokeWord16(BIOS_DATA_SEGMENT, BDA_COLUMNS, (mode == 0 || mode == 1) ? 40 : 80);
      if (!(r.al() & 0x80)) {
        for (int i = 0; i < 80 * 25; ++i) {
          uint8_t* c = RealPointer(TextSegment(), static_cast<uint16_t>(i * 2));
          c[0] = ' ';
          c[1] = 0x07;
        }
      }
      SetCursorPosition(0, 0, 0);
      break;
    }
    case 0x01:  // cursor type: start line in CH, end line in CL
      PokeByte8(BIOS_DATA_SEGMENT, BDA_CURSOR_TYPE, r.cl());
      PokeByte8(BIOS_DATA_SEGMENT, BDA_CURSOR_TYPE + 1, r.ch());
      SetCrtcRegister(10, r.ch());
      SetCrtcRegister(11, r.cl());
      break;
    case 0x02:
      SetCursorPosition(r.bh(), r.dh(), r.dl());
      break;
    case 0x03: {
      const uint16_t pos = PeekWord16(
          BIOS_DATA_SEGMENT, static_cast<uint16_t>(BDA_CURSOR_POSITIONS + 2 * (r.bh() & 7)));
      r.dx = pos;
      r.cx = PeekWord16(BIOS_DATA_SEGMENT, BDA_CURSOR_TYPE);
      break;
    }
    case 0x06:
      ScrollWindow(r, false);
      break;
    case 0x07:
      ScrollWindow(r, true);
      break;
    case 0x0F:
      r.SetAl(PeekByte(BIOS_DATA_SEGMENT, BDA_VIDEO_MODE));
      r.SetAh(static_cast<uint8_t>(Columns()));
      r.SetBh(PeekByte(BIOS_DATA_SEGMENT, BDA_ACTIVE_PAGE));
      break;
    case 0x10:
      if (r.al() == 0x03) SetBlinkEnabled(r.bl() != 0);
      break;
    default:
      break;
  }
}

bool KeyboardBiosService(CpuRegisters& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      while (!KeyInRing()) {
        NoteKeyboardLook();
        IdleSafePoint();
      }
      r.ax = TakeKeyFromRing();
      return false;
    case 0x01:
    case 0x11:
      NoteKeyboardLook();
      if (KeyInRing()) {
        r.ax = PeekKeyInRing();
        r.zero = false;
        return false;
      }
      r.zero = true;
      return true;
    case 0x02:
      r.SetAl(0);
      return false;
    default:
      return false;
  }
}

bool DosService(CpuRegisters& r) {
  switch (r.ah()) {
    case 0x25:
      SetVector(r.al(), {r.ds, r.dx});
      return false;
    case 0x35: {
      const FarAddress a = GetVector(r.al());
      r.es = a.segment;
      r.bx = a.offset;
      return false;
    }
    case 0x2A: {
      const DateTime t = Now();
      r.cx = static_cast<uint16_t>(t.year);
      r.SetDh(static_cast<uint8_t>(t.month));
      r.SetDl(static_cast<uint8_t>(t.day));
      r.SetAl(static_cast<uint8_t>(t.weekday));
      return true;
    }
    case 0x2C: {
      const DateTime t = Now();
      r.SetCh(static_cast<uint8_t>(t.hour));
      r.SetCl(static_cast<uint8_t>(t.minute));
      r.SetDh(static_cast<uint8_t>(t.second));
      r.SetDl(static_cast<uint8_t>(t.millisecond / 10));
      return true;
    }
    case 0x30:
      r.ax = 0x0006;  // DOS 6.0
      return false;
    default:
      r.ax = 1;  // invalid function
      r.carry = true;
      return false;
  }
}

void MouseDriverService(CpuRegisters& r) {
  switch (r.ax) {
    case 0:
      gMouse.counter = -1;
      gMouse.x = 320;
      gMouse.y = 96;
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 1:
      if (gMouse.counter < 0) ++gMouse.counter;
      break;
    case 2:
      --gMouse.counter;
      break;
    case 3:
      // A press is reported at least once, even when its release came before this read.
      r.bx = static_cast<uint16_t>(gMouse.buttons | gMouse.unreportedPresses);
      gMouse.unreportedPresses = 0;
      r.cx = static_cast<uint16_t>(gMouse.x);
      r.dx = static_cast<uint16_t>(gMouse.y);
      gMouse.reportedX = gMouse.x;
      gMouse.reportedY = gMouse.y;
      break;
    case 4:
      gMouse.x = std::clamp<int>(static_cast<int16_t>(r.cx), 0, 639);
      gMouse.y = std::clamp<int>(static_cast<int16_t>(r.dx), 0, 199);
      break;
    default:
      break;
  }
}

const MouseDriverState& MouseDriver() { return gMouse; }
void MouseHostInput(int x, int y, int buttons) {
  gMouse.x = std::clamp(x, 0, 639);
  gMouse.y = std::clamp(y, 0, 199);
  gMouse.unreportedPresses |= (buttons & 3) & ~gMouse.buttons;
  gMouse.buttons = buttons & 3;
}
void ResetMouseDriver() { gMouse = MouseDriverState{}; }
bool MousePointerShown() { return gMouse.counter == 0 && GetVector(0x33).Packed() != 0; }

}  // namespace pc
