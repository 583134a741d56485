// The pull-down of one menu title.
#include <cstring>

#include "tui/menus/menu_bar.h"
#include "tui/screen/allocation.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/shadow.h"
#include "tui/screen/speaker.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

struct Box {
  int top, left, bottom, right;
  int insideTop, insideLeft, insideBottom, insideRight;
  int fg, bg;
  int rows;
  const char* const* items;
  const HelpLine* help;
  int selected = 0;
  CellBuffer helpRow[HELP_ROW_BYTES];
  HelpLineSpot helpSpot{helpRow};

  void HelpOff() { helpSpot.TakeOff(); }
  void HelpOn() { helpSpot.Show(help ? &help[selected] : nullptr); }
  void Highlight(int index, bool on) const {
    const int row = insideTop + index;
    if (on) {
      FillAttr(row, insideLeft, row, insideRight, bg, fg);
    } else {
      FillAttr(row, insideLeft, row, insideRight, fg, bg);
    }
  }
  void WriteItems() const {
    for (int i = 0; i < rows; ++i) {
      SetCursor(insideTop + i, insideLeft);
      PutStringN(items[i], fg, bg, insideRight - insideLeft + 1);
    }
  }
  // Moves the selection to index; redraw: clear and write the items again first.
  void MoveTo(int index, bool redraw, bool movePointer) {
    HidePointerWhenPresent();
    HelpOff();
    if (redraw) {
      ScrollRect(0, fg, bg, insideTop, insideLeft, insideBottom, insideRight, 0);
      WriteItems();
    } else {
      Highlight(selected, false);
    }
    selected = index;
    Highlight(selected, true);
    if (movePointer && MousePresent) MovePointerToCell(insideTop + selected, insideLeft);
    ShowPointerWhenPresent();
    HelpOn();
  }
};

}  // namespace

int PullDown(int barRow, const int* firstColumns, const int* lastColumns, int current,
             int entryCount, int top, int left, const char* const* items, int itemCount,
             int visibleRows, int fg, int bg, int frameStyle, const HelpLine* itemHelp) {
  if (itemCount <= 0) return PULLDOWN_ESCAPE;
  int* arrays = static_cast<int*>(ToolkitAlloc(sizeof(int) * 2 * static_cast<size_t>(itemCount)));
  if (!arrays) return PULLDOWN_ESCAPE;
  int* lengths = arrays;
  int* letters = arrays + itemCount;
  int m = 1;
  for (int i = 0; i < itemCount; ++i) {
    lengths[i] = static_cast<int>(std::strlen(items[i]));
    letters[i] = HotLetter(items[i]);
    if (lengths[i] > m) m = lengths[i];
  }
  // Every item row is shown: a scrolling pull-down is not needed by any menu.
  const int rows = visibleRows < 1 || visibleRows > itemCount ? itemCount : visibleRows;
  const bool framed = frameStyle != 0;
  if (m > (framed ? 78 : 80)) m = framed ? 78 : 80;
  if (framed && left + m > 77) left = 78 - m;
  if (!framed && left + m > 79) left = 80 - m;

  Box box;
  box.fg = fg;
  box.bg = bg;
  box.rows = rows;
  box.items = items;
  box.help = itemHelp;
  box.top = top;
  box.left = left;
  box.bottom = top + rows - 1 + (framed ? 2 : 0);
  box.right = left + m - 1 + (framed ? 2 : 0);
  box.insideTop = top + (framed ? 1 : 0);
  box.insideLeft = left + (framed ? 1 : 0);
  box.insideBottom = box.insideTop + rows - 1;
  box.insideRight = box.insideLeft + m - 1;
  if (box.bottom > LastRow) {
    ToolkitFree(arrays);
    return PULLDOWN_ESCAPE;
  }
  auto* saved = static_cast<CellBuffer*>(
      ToolkitAlloc(static_cast<size_t>(CellBufferSize(box.top, box.left, box.bottom, box.right))));
  if (!saved) {
    ToolkitFree(arrays);
    return PULLDOWN_ESCAPE;
  }
  const bool lettersUsable = HotLettersDistinct(letters, itemCount);

  HidePointerWhenPresent();
  SaveRect(box.top, box.left, box.bottom, box.right, saved);
  ScrollRect(0, fg, bg, box.top, box.left, box.bottom, box.right, 0);
  if (framed)
    DrawFrame(box.top, box.left, box.bottom, box.right, fg, bg,
              static_cast<FrameStyle>(frameStyle));
  WindowShadow* shadow =
      OpenShadow(box.top, box.left, box.bottom - box.top + 1, box.right - box.left + 1);
  box.WriteItems();
  box.Highlight(0, true);
  ShowPointerWhenPresent();
  box.HelpOn();

  int result = PULLDOWN_ESCAPE;
  bool done = false;
  while (!done) {
    int key = 0;
    const int polled = PollKey(&key);
    if (polled >= 0) {
      if (polled == 1) key = -key;
      if (key == KEYCODE_BLANK) key = KEYCODE_DOWN;
      switch (key) {
        case 0:
          break;
        case KEYCODE_UP:
          box.MoveTo(box.selected == 0 ? rows - 1 : box.selected - 1, false, true);
          break;
        case KEYCODE_DOWN:
          box.MoveTo(box.selected == rows - 1 ? 0 : box.selected + 1, false, true);
          break;
        case KEYCODE_HOME:
          box.MoveTo(0, true, true);
          break;
        case KEYCODE_PAGE_UP:
          if (box.selected != 0) box.MoveTo(0, true, true);
          break;
        case KEYCODE_END:
          box.MoveTo(rows - 1, true, true);
          break;
        case KEYCODE_PAGE_DOWN:
          if (box.selected != rows - 1) box.MoveTo(rows - 1, true, true);
          break;
        case KEYCODE_LEFT:
          result = PULLDOWN_LEFT;
          done = true;
          break;
        case KEYCODE_RIGHT:
          result = PULLDOWN_RIGHT;
          done = true;
          break;
        case KEYCODE_ESCAPE:
          result = PULLDOWN_ESCAPE;
          done = true;
          break;
        case KEYCODE_ENTER:
          result = box.selected;
          done = true;
          break;
        default: {
          int match = -1;
          if (lettersUsable && key > 0) {
            for (int i = 0; i < itemCount && match < 0; ++i) {
              if (letters[i] == HotLetterOfKey(key)) match = i;
            }
          }
          if (match >= 0) {
            result = match;
            done = true;
          } else {
            ErrorBeep();
          }
          break;
        }
      }
      if (done) break;
    }
    if (!MousePresent) continue;
    int x = 0, y = 0, leftDown = 0, rightDown = 0;
    ReadPointer(&x, &y, &leftDown, &rightDown);
    const int col = x / MOUSE_UNITS_PER_CELL;
    const int row = y / MOUSE_UNITS_PER_CELL;
    if (row == barRow && leftDown) {
      int title = -1;
      for (int i = 0; i < entryCount; ++i) {
        if (col >= firstColumns[i] && col <= lastColumns[i]) title = i;
      }
      if (title >= 0 && title != current) {
        box.HelpOff();
        RemoveShadow(shadow);
        RestoreRect(box.top, box.left, box.bottom, box.right, saved);
        ToolkitFree(saved);
        ToolkitFree(arrays);
        ShowPointerWhenPresent();
        return PULLDOWN_OTHER_TITLE;
      }
    }
    if (row < box.insideTop || row > box.insideBottom || col < box.insideLeft ||
        col > box.insideRight) {
      continue;
    }
    if (leftDown) {
      result = box.selected;
      break;
    }
    if (row - box.insideTop != box.selected) box.MoveTo(row - box.insideTop, false, false);
  }

  HidePointerWhenPresent();
  box.HelpOff();
  RemoveShadow(shadow);
  RestoreRect(box.top, box.left, box.bottom, box.right, saved);
  ToolkitFree(saved);
  ToolkitFree(arrays);
  ShowPointerWhenPresent();
  return result;
}
