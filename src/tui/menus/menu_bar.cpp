#include "tui/menus/menu_bar.h"

#include <cstring>

#include "tui/entry/cursor_shape.h"
#include "tui/screen/allocation.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/shadow.h"
#include "tui/screen/speaker.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

MenuWaitHooks gWaitHooks;

void PointerTo(int row, int col) {
  if (MousePresent) MovePointerToCell(row, col);
}

void RunCommand(MenuCommand command) {
  HidePointerWhenPresent();
  ShowPointerWhenPresent();
  command();
  HidePointerWhenPresent();
  ShowPointerWhenPresent();
  if (gWaitHooks.commandDone) gWaitHooks.commandDone();
}

// The state of one MenuBar call.
struct Bar {
  const MenuEntry* entries;
  int count;
  int titleRow;
  int pullDownTop;
  int barFg, barBg, selectFg, selectBg;
  const HelpLine* titleHelp;
  int* lengths;
  int* letters;
  int* first;
  int* last;
  bool lettersUsable;
  int current = 0;
  bool pullDownMode = false;
  int lastChosen = -1;
  int pointerCol = 0;
  CellBuffer helpRow[SCREEN_ROW_BYTES];
  HelpLineSpot help{helpRow};
  int keepBar = 1;
  int areaTop = 0, areaBottom = 0;  // the bar's rows: titles, heading and box
  int headingRow = -1;
  int cursorRow = 0, cursorCol = 0;  // where the cursor was
  CellBuffer* saved = nullptr;
  WindowShadow* shadow = nullptr;

  int Rows() const { return areaBottom - areaTop + 1; }

  void HelpOff() { help.TakeOff(); }
  void HelpOn() { help.Show(titleHelp ? &titleHelp[current] : nullptr); }
  bool HasItems(int title) const { return entries[title].itemCount > 0; }

  void Paint(int title, int fg, int bg) const {
    FillAttr(titleRow, first[title], titleRow, last[title], fg, bg);
  }

  void Select(int j, bool byKey) {
    HidePointerWhenPresent();
    HelpOff();
    Paint(current, barFg, barBg);
    Paint(j, selectFg, selectBg);
    current = j;
    if (byKey) {
      PointerTo(titleRow, first[j]);
      pointerCol = first[j];
    }
    ShowPointerWhenPresent();
  }

  void Command(MenuCommand command) {
    if (!keepBar) SwapRect(areaTop, 0, areaBottom, LastColumn, saved);
    RunCommand(command);
    if (!keepBar) SwapRect(areaTop, 0, areaBottom, LastColumn, saved);
  }
};

enum class Next { kPoll, kMouse, kLeft, kRight, kLeave };

// Opens the current title: its pull-down, or its only command. Says what the loop does next.
Next Open(Bar& bar, int* lastResult) {
  const MenuEntry& e = bar.entries[bar.current];
  if (e.itemCount == 0) {
    if (!e.commands) return Next::kLeave;
    if (e.commands[0]) bar.Command(e.commands[0]);
    bar.HelpOn();
    return Next::kPoll;
  }
  const int r = PullDown(bar.titleRow, bar.first, bar.last, bar.current, bar.count, bar.pullDownTop,
                         bar.first[bar.current], e.items, e.itemCount, e.visibleRows, e.fg, e.bg,
                         e.frameStyle, e.itemHelp);
  *lastResult = r;
  if (r == PULLDOWN_OTHER_TITLE) {
    bar.pullDownMode = true;
    return Next::kMouse;
  }
  PointerTo(bar.titleRow, bar.first[bar.current]);
  bar.pointerCol = bar.first[bar.current];
  if (r == PULLDOWN_RIGHT || r == PULLDOWN_LEFT) {
    bar.pullDownMode = true;
    return r == PULLDOWN_RIGHT ? Next::kRight : Next::kLeft;
  }
  if (r >= 0 && e.commands && r < e.itemCount && e.commands[r]) bar.Command(e.commands[r]);
  bar.pullDownMode = false;
  bar.HelpOn();
  return Next::kPoll;
}

// Left or Right arrow on the bar.
Next Step(Bar& bar, int direction, int* lastResult) {
  const int j = (bar.current + direction + bar.count) % bar.count;
  bar.Select(j, true);
  bar.lastChosen = bar.current;
  if (bar.pullDownMode && bar.HasItems(bar.current)) return Open(bar, lastResult);
  bar.HelpOn();
  return Next::kPoll;
}

Next HandleKey(Bar& bar, int key, int* lastResult) {
  if (key == KEYCODE_BLANK) key = KEYCODE_RIGHT;
  switch (key) {
    case 0:
      return Next::kMouse;
    case KEYCODE_LEFT:
      return Step(bar, -1, lastResult);
    case KEYCODE_RIGHT:
      return Step(bar, 1, lastResult);
    case KEYCODE_ESCAPE:
      return Next::kLeave;
    case KEYCODE_ENTER:
      bar.lastChosen = bar.current;
      bar.HelpOff();
      return Open(bar, lastResult);
    default:
      break;
  }
  if (bar.lettersUsable && key > 0) {
    const int letter = HotLetterOfKey(key);
    for (int i = 0; i < bar.count; ++i) {
      if (bar.letters[i] == letter) {
        bar.lastChosen = i;
        bar.HelpOff();
        bar.Select(i, true);
        return Open(bar, lastResult);
      }
    }
  }
  ErrorBeep();
  return Next::kPoll;
}

Next MouseStep(Bar& bar, int* lastResult) {
  if (!MousePresent) return Next::kPoll;
  int x = 0, y = 0, leftDown = 0, rightDown = 0;
  ReadPointer(&x, &y, &leftDown, &rightDown);
  const int col = x / MOUSE_UNITS_PER_CELL;
  const int row = y / MOUSE_UNITS_PER_CELL;
  if (row != bar.titleRow) return Next::kPoll;
  if (rightDown) return Next::kLeave;
  if (col < bar.first[0] - 1 || col > bar.last[bar.count - 1]) return Next::kPoll;
  int title = -1;
  for (int i = 0; i < bar.count; ++i) {
    if (col >= bar.first[i] && col <= bar.last[i]) title = i;
  }
  if (title < 0) return Next::kPoll;
  const bool pointerInTitle =
      bar.pointerCol >= bar.first[title] && bar.pointerCol <= bar.last[title];
  if (!pointerInTitle) {
    bar.Select(title, false);
    bar.pointerCol = col;
    if (!(bar.pullDownMode && bar.HasItems(title))) bar.HelpOn();
  }
  if (leftDown || (bar.pullDownMode && bar.HasItems(bar.current))) {
    bar.lastChosen = bar.current;
    bar.HelpOff();
    return Open(bar, lastResult);
  }
  return Next::kPoll;
}

// The titles fit the bar when each with one blank after it does.
bool TitlesFit(const MenuEntry* entries, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<int>(std::strlen(entries[i].title)) + 1;
  return sum <= SCREEN_COLUMNS;
}

// The bar's rows from barRow: the titles alone; with a heading, it above them or below; in a box
// (boxStyle non-zero) three rows, the titles between the frame lines and the heading on the top
// or the bottom one.
void PlaceRows(Bar& bar, int barRow, bool hasHeading, int headingBelow, int boxStyle) {
  int rows = 1;
  if (boxStyle) {
    rows = 3;
    bar.titleRow = barRow + 1;
    bar.pullDownTop = bar.titleRow + 2;
    bar.headingRow = headingBelow ? barRow + 2 : barRow;
  } else if (hasHeading) {
    rows = 2;
    bar.titleRow = headingBelow ? barRow : barRow + 1;
    bar.headingRow = headingBelow ? barRow + 1 : barRow;
    bar.pullDownTop = bar.titleRow + (headingBelow ? 2 : 1);
  } else {
    bar.titleRow = barRow;
    bar.pullDownTop = barRow + 1;
  }
  bar.areaTop = barRow;
  bar.areaBottom = barRow + rows - 1;
}

// Each title's length, hot letter and columns: spread over the width (76 columns from column 2
// in a box, else 80 from column 0), the room left shared out between them, the first gaps a
// column wider for what does not share evenly.
void PlaceTitles(Bar& bar, int boxStyle) {
  int lengthSum = 0;
  for (int i = 0; i < bar.count; ++i) {
    bar.lengths[i] = static_cast<int>(std::strlen(bar.entries[i].title));
    bar.letters[i] = HotLetter(bar.entries[i].title);
    lengthSum += bar.lengths[i];
  }
  bar.lettersUsable = HotLettersDistinct(bar.letters, bar.count);
  const int freeSpace = (boxStyle ? SCREEN_COLUMNS - 4 : SCREEN_COLUMNS) - lengthSum;
  const int gap = freeSpace / (bar.count - 1);
  const int extra = freeSpace % (bar.count - 1);
  for (int i = 0; i < bar.count; ++i) {
    bar.first[i] = i == 0 ? (boxStyle ? 2 : 0) : bar.last[i - 1] + gap + 1 + (i <= extra ? 1 : 0);
    bar.last[i] = bar.first[i] + bar.lengths[i] - 1;
  }
}

// Saves the screen under the bar and draws it: blanked in the bar colours, framed in a box, the
// heading centred, the shadow, the titles; title 0 selected, its help line shown.
void DrawBar(Bar& bar, const char* heading, int boxStyle) {
  HidePointerWhenPresent();
  SaveRect(bar.areaTop, 0, bar.areaBottom, LastColumn, bar.saved);
  ScrollRect(0, bar.barFg, bar.barBg, bar.areaTop, 0, bar.areaBottom, LastColumn, 0);
  if (boxStyle) {
    DrawFrame(bar.areaTop, 0, bar.areaBottom, LastColumn, bar.barFg, bar.barBg,
              static_cast<FrameStyle>(boxStyle));
  }
  if (heading && heading[0]) {
    PutText(heading, bar.barFg, bar.barBg, bar.headingRow,
            (SCREEN_COLUMNS - static_cast<int>(std::strlen(heading))) / 2);
  }
  bar.shadow = OpenShadow(bar.areaTop, 0, bar.Rows(), SCREEN_COLUMNS);
  for (int i = 0; i < bar.count; ++i) {
    PutTextAt(bar.entries[i].title, bar.barFg, bar.barBg, bar.titleRow, bar.first[i]);
  }
  bar.Paint(0, bar.selectFg, bar.selectBg);
  if (MousePresent) {
    if (ActiveMenus == 0) PointerTo(bar.titleRow, bar.first[0]);
    bar.pointerCol = bar.first[0];
  }
  ShowPointerWhenPresent();
  bar.HelpOn();
}

// Keys and the mouse in turn until the bar is left.
void RunBar(Bar& bar, int* lastResult) {
  Next next = Next::kPoll;
  while (next != Next::kLeave) {
    switch (next) {
      case Next::kPoll: {
        RunMenuWait();
        int key = 0;  // 0 too when no key is waiting
        PollKeyCode(&key);
        next = HandleKey(bar, key, lastResult);
        if (next == Next::kPoll) next = Next::kMouse;
        break;
      }
      case Next::kMouse:
        next = MouseStep(bar, lastResult);
        break;
      case Next::kLeft:
        next = Step(bar, -1, lastResult);
        break;
      case Next::kRight:
        next = Step(bar, 1, lastResult);
        break;
      case Next::kLeave:
        break;
    }
  }
}

// The help line off and the cursor back; the bar stays on the screen (its shadow record
// released) or, when it is not kept, gives back the screen under it.
void LeaveBar(Bar& bar) {
  HidePointerWhenPresent();
  bar.HelpOff();
  --ActiveMenus;
  ShowPointerWhenPresent();
  SetCursor(bar.cursorRow, bar.cursorCol);
  if (bar.keepBar) {
    DiscardShadow(bar.shadow);
  } else {
    RemoveShadow(bar.shadow);
    RestoreRect(bar.areaTop, 0, bar.areaBottom, LastColumn, bar.saved);
  }
}

}  // namespace

void SetMenuWaitHooks(const MenuWaitHooks& hooks) { gWaitHooks = hooks; }

void RunMenuWait() {
  if (gWaitHooks.wait) gWaitHooks.wait();
}

int MenuBar(const char* heading, int headingBelow, int barRow, int barFg, int barBg, int selectFg,
            int selectBg, const MenuEntry* entries, int entryCount, int boxStyle, int keepBar,
            const HelpLine* titleHelp, int* lastResult) {
  *lastResult = -1;
  if (entryCount < 2 || !TitlesFit(entries, entryCount)) return MENUBAR_TOO_WIDE;
  Bar bar{};
  bar.entries = entries;
  bar.count = entryCount;
  bar.barFg = barFg;
  bar.barBg = barBg;
  bar.selectFg = selectFg;
  bar.selectBg = selectBg;
  bar.titleHelp = titleHelp;
  bar.keepBar = keepBar;
  PlaceRows(bar, barRow, heading && heading[0], headingBelow, boxStyle);

  int* arrays = static_cast<int*>(ToolkitAlloc(sizeof(int) * 4 * static_cast<size_t>(entryCount)));
  bar.saved =
      static_cast<CellBuffer*>(ToolkitAlloc(static_cast<size_t>(bar.Rows()) * SCREEN_ROW_BYTES));
  if (!arrays || !bar.saved) {
    ToolkitFree(arrays);
    ToolkitFree(bar.saved);
    return MENUBAR_NO_MEMORY;
  }
  bar.lengths = arrays;
  bar.letters = arrays + entryCount;
  bar.first = arrays + 2 * entryCount;
  bar.last = arrays + 3 * entryCount;
  PlaceTitles(bar, boxStyle);

  GetCursor(&bar.cursorRow, &bar.cursorCol);
  SetCursorShape(1, 0, 0);
  DrawBar(bar, heading, boxStyle);
  ++ActiveMenus;
  RunBar(bar, lastResult);
  LeaveBar(bar);
  ToolkitFree(bar.saved);
  ToolkitFree(arrays);
  return bar.lastChosen;
}
