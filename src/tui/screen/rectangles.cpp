#include "tui/screen/rectangles.h"

#include "pc/memory.h"
#include "pc/ports.h"
#include "tui/screen/allocation.h"
#include "tui/screen/interrupt_call.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

struct FramePieces {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

FramePieces PiecesOf(FrameStyle style) {
  switch (style) {
    case FRAME_SINGLE:
      return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    case FRAME_DOUBLE:
      return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    default: {
      const uint8_t ch = static_cast<uint8_t>(style);
      return {ch, ch, ch, ch, ch, ch};
    }
  }
}

void PutCellAt(int row, int col, uint8_t ch, int fg, int bg) {
  SetCursor(row, col);
  PutCharAttr(ch, fg, bg);
}

// A corner, the horizontal piece up to the other corner (once when right = left), the corner.
void FrameLine(int row, int left, int right, uint8_t leftCorner, uint8_t rightCorner,
               uint8_t horizontal, int fg, int bg) {
  PutCellAt(row, left, leftCorner, fg, bg);
  SetCursor(row, left + 1);
  RepeatCharAttr(right == left ? 1 : right - left - 1, horizontal, fg, bg);
  PutCellAt(row, right, rightCorner, fg, bg);
}

bool GraphicsMode(int mode) { return mode >= 4 && mode <= 6; }

// Copies the rectangle between text memory and the buffer: one block when it is as wide as the
// screen, else a row at a time.
int CopyRect(int top, int left, int bottom, int right, CellBuffer* saveTo,
             const CellBuffer* restoreFrom) {
  int mode = 0, columns = 0, page = 0;
  GetVideoInfo(&mode, &columns, &page);
  if (GraphicsMode(mode)) return -1;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const auto copy = [&](int cells, int row, int bufferCell) {
    const auto offset = static_cast<uint16_t>(page * 4096 + (row * columns + left) * 2);
    if (saveTo) {
      SaveCells(cells, offset, saveTo + bufferCell * 2);
    } else {
      RestoreCells(cells, offset, restoreFrom + bufferCell * 2);
    }
  };
  if (width == columns) {
    copy(width * height, top, 0);
  } else {
    for (int row = top; row <= bottom; ++row) copy(width, row, (row - top) * width);
  }
  return 0;
}

// Bits of the CGA mode-control register.
constexpr uint8_t kMode80Columns = 0x01;
constexpr uint8_t kModeVideoOn = 0x08;
constexpr uint8_t kModeBlink = 0x20;  // attribute bit 7 blinks instead of brightening

// The CGA mode-control register, at the CRT controller's base port + 4 (80 columns adds bit 0).
void WriteModeControl(uint8_t value) {
  int mode = 0, columns = 0, page = 0;
  GetVideoInfo(&mode, &columns, &page);
  if (columns == 80) value |= kMode80Columns;
  const uint16_t crtcBase = PeekWord(pc::BIOS_DATA_SEGMENT, pc::BDA_CRTC_PORT);
  pc::OutPort(static_cast<uint16_t>(crtcBase + 4), value);
}

}  // namespace

void DrawFrame(int top, int left, int bottom, int right, int fg, int bg, FrameStyle style) {
  const FramePieces p = PiecesOf(style);
  int row = 0, col = 0;
  GetCursor(&row, &col);
  FrameLine(top, left, right, p.topLeft, p.topRight, p.horizontal, fg, bg);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    PutCellAt(r, left, p.vertical, fg, bg);
    PutCellAt(r, right, p.vertical, fg, bg);
  }
  FrameLine(bottom, left, right, p.bottomLeft, p.bottomRight, p.horizontal, fg, bg);
  SetCursor(row, col);
}

int SaveRect(int top, int left, int bottom, int right, CellBuffer* buffer) {
  return CopyRect(top, left, bottom, right, buffer, nullptr);
}

int RestoreRect(int top, int left, int bottom, int right, const CellBuffer* buffer) {
  return CopyRect(top, left, bottom, right, nullptr, buffer);
}

int SwapRect(int top, int left, int bottom, int right, CellBuffer* buffer) {
  const int size = CellBufferSize(top, left, bottom, right);
  auto* work = static_cast<CellBuffer*>(ToolkitAlloc(static_cast<size_t>(size)));
  if (!work) return -1;
  SaveRect(top, left, bottom, right, work);
  RestoreRect(top, left, bottom, right, buffer);
  CopyBytes(size, work, buffer);
  ToolkitFree(work);
  return 0;
}

int ScrollRect(int lines, int fg, int bg, int top, int left, int bottom, int right, int down) {
  if (top < 0 || left < 0 || bottom < 0 || right < 0 || left > LastColumn || right > LastColumn ||
      bottom > LastRow || bottom < top || right < left || lines < 0 || lines > bottom - top + 1 ||
      (top == bottom && lines > 1)) {
    return -1;
  }
  InterruptRegs r;
  r.ah = down == 0 ? 0x06 : 0x07;
  r.al = static_cast<uint16_t>(lines);
  r.bh = MakeAttribute(fg, bg);
  r.ch = static_cast<uint16_t>(top);
  r.cl = static_cast<uint16_t>(left);
  r.dh = static_cast<uint16_t>(bottom);
  r.dl = static_cast<uint16_t>(right);
  CallInterrupt(0x10, &r, &r);
  // Scrolling can set the mode register back to blinking.
  if (BrightBackgrounds) WriteModeControl(kModeVideoOn);
  return 0;
}

void SetBackgroundIntensity(int on) {
  BrightBackgrounds = on != 0;
  InterruptRegs r;
  r.ah = 0x10;
  r.al = 0x03;
  r.bl = on ? 0 : 1;
  CallInterrupt(0x10, &r, &r);
  WriteModeControl(on ? kModeVideoOn : kModeVideoOn | kModeBlink);
}

void ReadPointer(int* x, int* y, int* leftDown, int* rightDown) {
  InterruptRegs r;
  r.al = 3;
  CallInterrupt(0x33, &r, &r);
  *x = (r.ch << 8) | r.cl;
  *y = (r.dh << 8) | r.dl;
  *leftDown = r.bl & 1;
  *rightDown = (r.bl >> 1) & 1;
}

void MovePointer(int x, int y) {
  InterruptRegs r;
  r.al = 4;
  r.ch = static_cast<uint16_t>((x >> 8) & 0xFF);
  r.cl = static_cast<uint16_t>(x & 0xFF);
  r.dh = static_cast<uint16_t>((y >> 8) & 0xFF);
  r.dl = static_cast<uint16_t>(y & 0xFF);
  CallInterrupt(0x33, &r, &r);
}

void MovePointerToCell(int row, int col) {
  MovePointer(col * MOUSE_UNITS_PER_CELL, row * MOUSE_UNITS_PER_CELL);
}
