/*
 * Writes characters and attributes straight into text-mode screen memory and keeps the cursor in
 * step with the BIOS and the display controller. InitVideo must run first: it fills Video with the
 * segment, ports, page and cursor that the writers rely on. Output goes to Video.cursorOffset,
 * which SetCursor maintains, with colours packed by MakeAttribute. On a CGA, stores wait for
 * retrace to avoid snow; SaveCells and RestoreCells share CgaCopy, which moves larger blocks the
 * same way.
 */
#include "tui/screen/video.h"

#include <cstring>

#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "tui/screen/speaker.h"

VideoState Video;
bool SnowCheck = true;
bool BrightBackgrounds = false;

namespace {

constexpr uint16_t kBda = pc::BIOS_DATA_SEGMENT;

// An attribute byte: foreground in the low nibble, background above it, and bit 7, which blinks
// the character or, with bright backgrounds, brightens the background.
constexpr int kForegroundBits = 0x0F;
constexpr int kBackgroundBits = 0x70;
constexpr int kBlinkBit = 0x80;

// Both display bits of the BIOS equipment word set means a monochrome adapter.
bool MonochromeEquipment() { return (pc::PeekWord16(kBda, pc::BDA_EQUIPMENT) & 0x30) == 0x30; }

// A zero info byte means no EGA; bit 3 set means one is present but not the active display.
bool EgaActive() {
  const uint8_t info = pc::PeekByte(kBda, pc::BDA_EGA_INFO);
  return info != 0 && (info & 0x08) == 0;
}

// The status register lies 6 above the controller's index port: 0x3D4 gives 0x3DA.
uint16_t StatusPort() { return static_cast<uint16_t>(Video.crtcPort + 6); }

void WaitStatusBitClear(uint8_t bit) {
  while (pc::InPort(StatusPort()) & bit) {
  }
}
void WaitStatusBitSet(uint8_t bit) {
  while (!(pc::InPort(StatusPort()) & bit)) {
  }
}

bool DirectWrites() {
  return Video.mode == VIDEO_MODE_MONO_TEXT || Video.noSnow == 1 || !SnowCheck;
}

// With 80 columns and page offset 0, row 2, column 5 gives (2 × 80 + 5) × 2 = 330.
uint16_t ComputeOffset(int row, int col) {
  const int perRow = Video.columns == 40 ? 40 : 80;
  return static_cast<uint16_t>((row * perRow + col) * 2 + Video.pageOffset);
}

// Every writer stores through here: on a CGA, one retrace wait per store.
void StoreByte(uint16_t offset, uint8_t value) {
  uint8_t* p = pc::RealPointer(Video.segment, offset);
  if (DirectWrites()) {
    *p = value;
    return;
  }
  // Waiting for clear and then for set catches the start of a retrace, not the tail of one already
  // running. Interrupts are off across the second wait so that a handler can't use up the short
  // interval before the store.
  WaitStatusBitClear(0x01);
  pc::DisableInterrupts();
  WaitStatusBitSet(0x01);
  *p = value;
  pc::EnableInterrupts();
}

void StoreCell(uint16_t offset, uint8_t ch, uint8_t attr) {
  uint8_t* p = pc::RealPointer(Video.segment, offset);
  if (DirectWrites()) {
    p[0] = ch;
    p[1] = attr;
    return;
  }
  WaitStatusBitClear(0x01);
  pc::DisableInterrupts();
  WaitStatusBitSet(0x01);
  p[0] = ch;
  p[1] = attr;
  pc::EnableInterrupts();
}

void ScrollUpOneLine() {
  const int cols = Video.columns;
  uint8_t* base = pc::RealPointer(Video.segment, 0);
  std::memmove(base, base + cols * 2, static_cast<size_t>(24 * cols * 2));
  uint8_t* last = base + 24 * cols * 2;
  // The copy leaves the bottom row itself unchanged, so this is still its old first attribute, and
  // the new blank row takes it.
  const uint8_t attr = last[1];
  for (int c = 0; c < cols; ++c) {
    last[c * 2] = ' ';
    last[c * 2 + 1] = attr;
  }
}

void MoveCursorBy(int written) {
  const int row = Video.cursor >> 8;
  const int col = Video.cursor & 0xFF;
  const int e = col + written;
  // Text that ends exactly at the edge leaves the column equal to the width, without wrapping:
  // column 75 plus 5 gives 80. Column 75 plus 10 gives the next row, column 5. Past the last row
  // the cursor stops at that row's column 0 and nothing scrolls, unlike AdvanceCursor.
  if (e <= Video.columns) {
    SetCursor(row, e);
    return;
  }
  const int newRow = row + e / Video.columns;
  if (newRow > LastRow) {
    SetCursor(LastRow, 0);
  } else {
    SetCursor(newRow, e % Video.columns);
  }
}

// The CGA copy: bursts of up to 240 cells in a vertical retrace, then up to 94 cells a byte at a
// time, each after its own horizontal retrace.
void CgaCopy(int count, uint8_t* to, const uint8_t* from) {
  // Either end may be the screen. 300 cells go as a burst of 240 and 60 slow cells; 500 go as 240,
  // 94 slow, then a burst of 166.
  int done = 0;
  while (done < count) {
    // Only a CGA in a text mode needs the waits; otherwise the rest is copied at once.
    if (MonochromeEquipment() || EgaActive() || pc::PeekByte(kBda, pc::BDA_VIDEO_MODE) > 3) {
      std::memmove(to + done * 2, from + done * 2, static_cast<size_t>(count - done) * 2);
      return;
    }
    int remaining = count - done;
    if (remaining > 94) {
      const int burst = remaining > 240 ? 240 : remaining;
      // Bit 3 marks the vertical retrace, long enough for a block; bit 0, used below, covers only
      // a byte or a cell.
      WaitStatusBitClear(0x08);
      pc::DisableInterrupts();
      WaitStatusBitSet(0x08);
      std::memmove(to + done * 2, from + done * 2, static_cast<size_t>(burst) * 2);
      pc::EnableInterrupts();
      done += burst;
      remaining -= burst;
    }
    const int slow = remaining > 94 ? 94 : remaining;
    for (int i = 0; i < slow * 2; ++i) {
      WaitStatusBitClear(0x01);
      pc::DisableInterrupts();
      WaitStatusBitSet(0x01);
      to[done * 2 + i] = from[done * 2 + i];
      pc::EnableInterrupts();
    }
    done += slow;
  }
}

}  // namespace

// Foreground 14 on background 1 gives 0x1E. Background 9 gives 0x90, but is cut to 0x10 unless
// bright backgrounds are on. A foreground from CGA_BRIGHT_BACKGROUND up sets bit 7 in either case.
uint8_t MakeAttribute(int fg, int bg) {
  int attr = (bg * 16) & 0xFF;
  if (!BrightBackgrounds) attr &= kBackgroundBits;
  if (fg >= CGA_BRIGHT_BACKGROUND) {
    attr |= kBlinkBit;
    fg -= CGA_BRIGHT_BACKGROUND;
  }
  return static_cast<uint8_t>(attr + (fg & kForegroundBits));
}

void InitVideo() {
  Video.segment = MonochromeEquipment() ? pc::MONO_TEXT_SEGMENT : pc::COLOUR_TEXT_SEGMENT;
  Video.noSnow = 0;
  if (Video.segment == pc::COLOUR_TEXT_SEGMENT && EgaActive()) Video.noSnow = 1;
  Video.mode = pc::PeekByte(kBda, pc::BDA_VIDEO_MODE);
  Video.crtcPort = pc::PeekWord16(kBda, pc::BDA_CRTC_PORT);
  Video.pageOffset = pc::PeekWord16(kBda, pc::BDA_PAGE_OFFSET);
  Video.page = pc::PeekByte(kBda, pc::BDA_ACTIVE_PAGE);
  Video.columns = pc::PeekWord16(kBda, pc::BDA_COLUMNS) == 40 ? 40 : 80;
  // The page must be known first, as each of the eight pages has its own cursor word, row in the
  // high byte. ComputeOffset in turn needs the columns and page offset read above.
  Video.cursor =
      pc::PeekWord16(kBda, static_cast<uint16_t>(pc::BDA_CURSOR_POSITIONS + 2 * (Video.page & 7)));
  Video.cursorOffset = ComputeOffset(Video.cursor >> 8, Video.cursor & 0xFF);
}

void SetCursor(int row, int col) {
  Video.cursor = static_cast<uint16_t>(((row & 0xFF) << 8) | (col & 0xFF));
  pc::PokeWord16(kBda, static_cast<uint16_t>(pc::BDA_CURSOR_POSITIONS + 2 * (Video.page & 7)),
                 Video.cursor);
  Video.cursorOffset = ComputeOffset(row, col);
  // Controller registers 14 and 15 take the high and low byte of the cursor address in cells, not
  // bytes: row 1, column 0 in 80 columns is offset 160, cell 80.
  const uint16_t cell = Video.cursorOffset / 2;
  pc::OutPort(Video.crtcPort, 14);
  pc::OutPort(static_cast<uint16_t>(Video.crtcPort + 1), static_cast<uint8_t>(cell >> 8));
  pc::OutPort(Video.crtcPort, 15);
  pc::OutPort(static_cast<uint16_t>(Video.crtcPort + 1), static_cast<uint8_t>(cell));
}

// Reads the BIOS position rather than the cached one, so a cursor move made through the BIOS is
// picked up before the next write.
void GetCursor(int* row, int* col) {
  Video.cursor =
      pc::PeekWord16(kBda, static_cast<uint16_t>(pc::BDA_CURSOR_POSITIONS + 2 * (Video.page & 7)));
  Video.cursorOffset = ComputeOffset(Video.cursor >> 8, Video.cursor & 0xFF);
  *row = Video.cursor >> 8;
  *col = Video.cursor & 0xFF;
}

void GetVideoInfo(int* mode, int* columns, int* page) {
  *mode = Video.mode;
  *columns = Video.columns;
  *page = Video.page;
}

void AdvanceCursor() {
  int row = Video.cursor >> 8;
  int col = (Video.cursor & 0xFF) + 1;
  if (col > Video.columns - 1) {
    col = 0;
    if (row == LastRow) {
      ScrollUpOneLine();
    } else {
      ++row;
    }
  }
  SetCursor(row, col);
}

void PutCharAttr(uint8_t ch, int fg, int bg) {
  StoreCell(Video.cursorOffset, ch, MakeAttribute(fg, bg));
}

void PutCharAttrAdvance(uint8_t ch, int fg, int bg) {
  PutCharAttr(ch, fg, bg);
  AdvanceCursor();
}

// Neither repeat routine moves the cursor; RepeatChar also leaves the attributes alone.
void RepeatCharAttr(int count, uint8_t ch, int fg, int bg) {
  const uint8_t attr = MakeAttribute(fg, bg);
  for (int i = 0; i < count; ++i)
    StoreCell(static_cast<uint16_t>(Video.cursorOffset + 2 * i), ch, attr);
}

void RepeatChar(int count, uint8_t ch) {
  for (int i = 0; i < count; ++i) StoreByte(static_cast<uint16_t>(Video.cursorOffset + 2 * i), ch);
}

// Backspace moves without erasing and steps back to the end of the row above. Line feed keeps the
// column, scrolling on the last row. Other characters keep the attribute already in the cell.
void PutTty(uint8_t ch) {
  const int row = Video.cursor >> 8;
  const int col = Video.cursor & 0xFF;
  switch (ch) {
    case 7:
      ErrorBeep();
      break;
    case 8:
      if (col > 0) {
        SetCursor(row, col - 1);
      } else if (row > 0) {
        SetCursor(row - 1, Video.columns - 1);
      }
      break;
    case 13:
      SetCursor(row, 0);
      break;
    case 10:
      if (row == LastRow) {
        ScrollUpOneLine();
        SetCursor(row, col);
      } else {
        SetCursor(row + 1, col);
      }
      break;
    default:
      StoreByte(Video.cursorOffset, ch);
      AdvanceCursor();
      break;
  }
}

// Control characters are stored as glyphs, not acted on. Cells are written at consecutive offsets,
// so long text runs on into the next row, and the cursor moves once at the end.
void PutString(const char* text, int fg, int bg) {
  const uint8_t attr = MakeAttribute(fg, bg);
  int k = 0;
  for (; text[k]; ++k) {
    StoreCell(static_cast<uint16_t>(Video.cursorOffset + 2 * k), static_cast<uint8_t>(text[k]),
              attr);
  }
  MoveCursorBy(k);
}

// Stops at n or the terminator, whichever comes first, so text without a terminator is fine if it
// holds n characters. Returns the number written, 0 for n of 0 or less.
int PutStringN(const char* text, int fg, int bg, int n) {
  const uint8_t attr = MakeAttribute(fg, bg);
  int k = 0;
  for (; k < n && text[k]; ++k) {
    StoreCell(static_cast<uint16_t>(Video.cursorOffset + 2 * k), static_cast<uint8_t>(text[k]),
              attr);
  }
  MoveCursorBy(k);
  return k;
}

int FillAttr(int top, int left, int bottom, int right, int fg, int bg) {
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  if (left < 0 || left > 79 || top < 0 || top > LastRow || height < 1 || height > 25 || width < 1 ||
      width > 80) {
    return -1;
  }
  const uint8_t attr = MakeAttribute(fg, bg);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      WaitStatusBitClear(0x01);
      // Interrupts stay off from a row's first cell to its end and are let in again between rows.
      if (col == left) pc::DisableInterrupts();
      WaitStatusBitSet(0x01);
      // Kept inside the page: a rectangle that runs past the last row wraps within the segment.
      *pc::RealPointer(Video.segment, static_cast<uint16_t>(row * 160 + col * 2 + 1)) = attr;
    }
    pc::EnableInterrupts();
  }
  return 0;
}

void SaveCells(int count, uint16_t screenOffset, uint8_t* buffer) {
  if (count <= 0) return;
  const uint16_t segment = MonochromeEquipment() ? pc::MONO_TEXT_SEGMENT : pc::COLOUR_TEXT_SEGMENT;
  CgaCopy(count, buffer, pc::RealPointer(segment, screenOffset));
}

void RestoreCells(int count, uint16_t screenOffset, const uint8_t* buffer) {
  if (count <= 0) return;
  const uint16_t segment = MonochromeEquipment() ? pc::MONO_TEXT_SEGMENT : pc::COLOUR_TEXT_SEGMENT;
  CgaCopy(count, pc::RealPointer(segment, screenOffset), buffer);
}

void CopyBytes(int count, const void* source, void* destination) {
  // A negative count would become a huge size once converted, so it copies nothing; memmove allows
  // overlapping ranges.
  if (count > 0) std::memmove(destination, source, static_cast<size_t>(count));
}
