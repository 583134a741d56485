#include "tui/entry/pick_list.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tui/datetime/waits.h"
#include "tui/entry/cursor_shape.h"
#include "tui/screen/allocation.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/shadow.h"
#include "tui/screen/speaker.h"
#include "tui/screen/video.h"

namespace {

// One call's list: its geometry, items and where the bar is.
struct List {
  bool scrolling;  // ScrollingPickList
  int top, left, bottom, right;
  int firstRow, textColumn, width;  // the item area: rows firstRow to firstRow + rows − 1
  int rows;
  int fg, bg;
  FrameStyle frameStyle;
  const char* title;  // null for none
  int titleBelow;
  const char* const* items;
  int count;
  const int* letters;
  bool lettersInForce;
  const HelpLine* help;
  PickListKeys callerKeys;
  HelpLineSpot helpSpot;
  int current = 0;  // the highlighted item
  int offset = 0;   // the bar's row, from firstRow
  int firstVisible = 0;
  int cursorRow = 0, cursorCol = 0;  // where the cursor was
  CellBuffer* saved = nullptr;       // the screen under the list
  WindowShadow* shadow = nullptr;

  int Inset() const { return frameStyle != FRAME_NONE ? 1 : 0; }
  int TitleLength() const { return title ? static_cast<int>(std::strlen(title)) : 0; }
  // The frame's rows, or the title's row without a frame.
  int ExtraRows() const { return frameStyle != FRAME_NONE ? 2 : (title ? 1 : 0); }
  int Height() const { return bottom - top + 1; }
  int Width() const { return right - left + 1; }

  // The pop-up at (top, left), as wide as the longest item (or the title) and as high as its
  // rows, plus the frame. What does not fit on the screen is cut: the width at the right edge, a
  // scrolling list's rows at the bottom. false when the rest still does not fit.
  bool Place(int atTop, int atLeft, int longest, int visible) {
    const int inset = Inset();
    top = atTop;
    left = atLeft;
    width = std::clamp(longest, 1, std::max(1, ::LastColumn + 1 - atLeft - 2 * inset));
    rows = scrolling ? std::clamp(visible, 1, count) : count;
    if (scrolling) rows = std::min(rows, ::LastRow + 1 - atTop - ExtraRows());
    bottom = atTop + rows + ExtraRows() - 1;
    right = atLeft + width + 2 * inset - 1;
    firstRow = inset ? atTop + 1 : (title && !titleBelow ? atTop + 1 : atTop);
    textColumn = atLeft + inset;
    return rows >= 1 && bottom <= ::LastRow && right <= ::LastColumn;
  }

  bool Scrolls() const { return rows < count; }
  int LastRow() const { return firstRow + rows - 1; }
  int LastColumn() const { return textColumn + width - 1; }
  bool InArea(int row, int col) const {
    return row >= firstRow && row <= LastRow() && col >= textColumn && col <= LastColumn();
  }

  // Item texts are cut at the area's right edge.
  void WriteItem(int rowOffset, int index) const {
    if (!items[index]) return;
    SetCursor(firstRow + rowOffset, textColumn);
    PutStringN(items[index], fg, bg, width);
  }
  void WritePage() const {
    for (int i = 0; i < rows; ++i) WriteItem(i, firstVisible + i);
  }
  void ClearArea() const {
    ScrollRect(0, fg, bg, firstRow, textColumn, LastRow(), LastColumn(), 0);
  }
  void Bar(bool on) const {
    const int row = firstRow + offset;
    FillAttr(row, textColumn, row, LastColumn(), on ? bg : fg, on ? fg : bg);
  }
  void PointerToBar() const {
    if (MousePresent) MovePointerToCell(firstRow + offset, textColumn);
  }

  void HelpOn() { helpSpot.Show(help ? &help[current] : nullptr); }
  void HelpOff() { helpSpot.TakeOff(); }

  // The bar goes to another row of the page; a key also takes the pointer there.
  void MoveBar(int toOffset, bool byKey) {
    HidePointerWhenPresent();
    HelpOff();
    Bar(false);
    offset = toOffset;
    current = firstVisible + offset;
    Bar(true);
    if (byKey) PointerToBar();
    ShowPointerWhenPresent();
    HelpOn();
  }
  // The page from first is written again, with the bar on its row toOffset.
  void ShowPage(int first, int toOffset) {
    HidePointerWhenPresent();
    HelpOff();
    ClearArea();
    firstVisible = first;
    WritePage();
    offset = toOffset;
    current = firstVisible + offset;
    Bar(true);
    PointerToBar();
    ShowPointerWhenPresent();
    HelpOn();
  }
  // The list moves one line under the bar, which stays on its row: the item before comes in at
  // the top (direction −1) or the next one at the bottom (+1). The pointer then goes to
  // (pointerX, pointerY) in driver units, or nowhere when pointerY is −1.
  void ScrollLine(int direction, int pointerX, int pointerY) {
    HidePointerWhenPresent();
    HelpOff();
    Bar(false);
    ScrollRect(1, fg, bg, firstRow, textColumn, LastRow(), LastColumn(), direction < 0 ? 1 : 0);
    firstVisible += direction;
    current += direction;
    WriteItem(direction < 0 ? 0 : rows - 1, current);
    Bar(true);
    if (MousePresent && pointerY >= 0) MovePointer(pointerX, pointerY);
    ShowPointerWhenPresent();
    HelpOn();
  }
  void ScrollLineByKey(int direction) {
    ScrollLine(direction, textColumn * MOUSE_UNITS_PER_CELL,
               (firstRow + offset) * MOUSE_UNITS_PER_CELL);
  }

  void Up() {
    if (offset > 0) {
      MoveBar(offset - 1, true);
    } else if (Scrolls() && current != 0) {
      ScrollLineByKey(-1);
    } else {
      MoveBar(rows - 1, true);  // on the first page: its last row
    }
  }
  void Down() {
    if (offset < rows - 1) {
      MoveBar(offset + 1, true);
    } else if (Scrolls() && current != count - 1) {
      ScrollLineByKey(1);
    } else {
      MoveBar(0, true);  // on the last page: its first row
    }
  }
  void PageUp() {
    if (current == 0) return;
    if (current - rows < rows) {
      ShowPage(0, 0);
    } else {
      ShowPage(firstVisible - rows, offset);
    }
  }
  void PageDown() {
    if (current == count - 1) return;
    if (current + rows > count - rows) {
      ShowPage(count - rows, rows - 1);
    } else {
      ShowPage(firstVisible + rows, offset);
    }
  }

  // Saves the screen under the pop-up and draws it: blanked, framed, its shadow and title, the
  // first page with the bar on item 0, the pointer there (when no menu or list is open below)
  // and the item's help line. The cursor is hidden meanwhile.
  void Open() {
    GetCursor(&cursorRow, &cursorCol);
    SetCursorShape(1, 0, 0);
    HidePointerWhenPresent();
    SaveRect(top, left, bottom, right, saved);
    ScrollRect(0, fg, bg, top, left, bottom, right, 0);
    if (frameStyle != FRAME_NONE) DrawFrame(top, left, bottom, right, fg, bg, frameStyle);
    shadow = OpenShadow(top, left, Height(), Width());
    if (title) {
      const int shown = std::min(TitleLength(), Width());
      SetCursor(titleBelow ? LastRow() + 1 : top, left + (Width() - shown) / 2);
      PutStringN(title, fg, bg, shown);
    }
    WritePage();
    Bar(true);
    if (MousePresent) {
      if (ActiveMenus == 0) PointerToBar();
      ShowPointer();
    }
    HelpOn();
    ++ActiveMenus;
  }
  // Gives back the screen under the pop-up and the cursor where it was; the outermost list
  // shows the cursor again.
  void Close() {
    HidePointerWhenPresent();
    HelpOff();
    RemoveShadow(shadow);
    RestoreRect(top, left, bottom, right, saved);
    if (--ActiveMenus <= 0) {
      ActiveMenus = 0;
      ShowCursor();
    }
    SetCursor(cursorRow, cursorCol);
  }

  // The item whose hot letter the key is, or −1.
  int ItemOfLetter(int key) const {
    if (!lettersInForce || key == 0) return -1;
    const int letter = HotLetterOfKey(key);
    for (int i = 0; i < count; ++i) {
      if (letters[i] == letter) return i;
    }
    return -1;
  }

  // One key: true with *result set when it ends the list.
  bool Key(int key, int* result) {
    if (key == KEYCODE_BLANK) key = KEYCODE_DOWN;
    switch (key) {
      case KEYCODE_UP:
        Up();
        return false;
      case KEYCODE_DOWN:
        Down();
        return false;
      case KEYCODE_ESCAPE:
        *result = PICKLIST_CANCEL;
        return true;
      case KEYCODE_ENTER:
        *result = current;
        return true;
      case 0:
        if (scrolling && lettersInForce) {
          *result = PICKLIST_KEY_ZERO;
          return true;
        }
        return false;
      case KEYCODE_PAGE_UP:
        if (scrolling && Scrolls()) {
          PageUp();
          return false;
        }
        break;
      case KEYCODE_PAGE_DOWN:
        if (scrolling && Scrolls()) {
          PageDown();
          return false;
        }
        break;
      case KEYCODE_HOME:
        if (scrolling) {
          ShowPage(0, 0);
          return false;
        }
        break;
      case KEYCODE_END:
        if (scrolling) {
          ShowPage(count - rows, rows - 1);
          return false;
        }
        break;
      default:
        break;
    }
    const int item = ItemOfLetter(key);
    if (item >= 0) {
      *result = item;
      return true;
    }
    if (callerKeys.handler && callerKeys.handler(key, current, callerKeys.context)) return false;
    ErrorBeep();
    return false;
  }

  // One look at the mouse: true with *result set when it ends the list.
  bool Mouse(int* result) {
    int x = 0, y = 0, leftDown = 0, rightDown = 0;
    ReadPointer(&x, &y, &leftDown, &rightDown);
    const int row = y / MOUSE_UNITS_PER_CELL;
    const int col = x / MOUSE_UNITS_PER_CELL;
    if (!scrolling && rightDown) {
      *result = PICKLIST_CANCEL;
      return true;
    }
    if (!InArea(row, col)) return false;
    if (leftDown) {
      *result = scrolling ? current : row - firstRow;
      return true;
    }
    if (scrolling && rightDown && Scrolls()) {
      if (offset == 0 && current != 0) {
        WaitFor(0, 0, 0, PICKLIST_SCROLL_PAUSE_HUNDREDTHS);
        ScrollLine(-1, x, firstRow * MOUSE_UNITS_PER_CELL);
        return false;
      }
      if (offset == rows - 1 && current != count - 1) {
        WaitFor(0, 0, 0, PICKLIST_SCROLL_PAUSE_HUNDREDTHS);
        ScrollLine(1, x, LastRow() * MOUSE_UNITS_PER_CELL);
        return false;
      }
    }
    if (scrolling) SetCursor(row, col);
    if (row - firstRow != offset) MoveBar(row - firstRow, false);
    return false;
  }
};

int RunList(bool scrolling, int top, int left, const char* const* items, int count, int visible,
            int fg, int bg, FrameStyle frameStyle, const char* title, int titleBelow,
            const HelpLine* help, const PickListKeys& callerKeys) {
  if (!items || count < 1 || top < 0 || left < 0 || top > ::LastRow || left > ::LastColumn) {
    return PICKLIST_CANCEL;
  }
  int* letters = static_cast<int*>(ToolkitAlloc(sizeof(int) * static_cast<size_t>(count)));
  if (!letters) return PICKLIST_CANCEL;
  List list{};
  list.scrolling = scrolling;
  list.items = items;
  list.count = count;
  list.letters = letters;
  list.help = help;
  list.callerKeys = callerKeys;
  list.fg = fg;
  list.bg = bg;
  list.frameStyle = frameStyle;
  list.title = title && title[0] ? title : nullptr;
  list.titleBelow = titleBelow;
  int longest = list.TitleLength();
  for (int i = 0; i < count; ++i) {
    letters[i] = items[i] ? HotLetter(items[i]) : 0;
    if (items[i]) longest = std::max(longest, static_cast<int>(std::strlen(items[i])));
  }
  list.lettersInForce = HotLettersDistinct(letters, count);

  CellBuffer* helpSaved = nullptr;
  if (list.Place(top, left, longest, visible)) {
    list.saved = static_cast<CellBuffer*>(ToolkitAlloc(
        static_cast<size_t>(CellBufferSize(list.top, list.left, list.bottom, list.right))));
    helpSaved = list.saved ? static_cast<CellBuffer*>(ToolkitAlloc(SCREEN_ROW_BYTES)) : nullptr;
  }
  if (!helpSaved) {
    ToolkitFree(list.saved);
    ToolkitFree(letters);
    return PICKLIST_CANCEL;
  }
  list.helpSpot.saved = helpSaved;

  list.Open();
  int result = PICKLIST_CANCEL;
  for (;;) {
    int key = 0;
    if (PollKeyCode(&key) && list.Key(key, &result)) break;
    if (MousePresent && list.Mouse(&result)) break;
  }
  list.Close();
  ToolkitFree(helpSaved);
  ToolkitFree(list.saved);
  ToolkitFree(letters);
  ShowPointerWhenPresent();
  return result;
}

}  // namespace

int PickList(int top, int left, const char* const* items, int count, int fg, int bg,
             FrameStyle frameStyle, const char* title, int titleBelow, const HelpLine* help) {
  return RunList(false, top, left, items, count, count, fg, bg, frameStyle, title, titleBelow, help,
                 PickListKeys{});
}

int ScrollingPickList(int top, int left, const char* const* items, int count, int visible, int fg,
                      int bg, FrameStyle frameStyle, const char* title, int titleBelow,
                      const HelpLine* help) {
  return RunList(true, top, left, items, count, visible, fg, bg, frameStyle, title, titleBelow,
                 help, PickListKeys{});
}

int ScrollingPickListWithKeys(int top, int left, const char* const* items, int count, int visible,
                              int fg, int bg, FrameStyle frameStyle, const char* title,
                              int titleBelow, const HelpLine* help, const PickListKeys& keys) {
  return RunList(true, top, left, items, count, visible, fg, bg, frameStyle, title, titleBelow,
                 help, keys);
}
