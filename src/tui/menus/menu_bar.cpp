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

void PointerTo(int row, int col) {
  if (MousePresent) MovePointerToCell(row, col);
}

// The key code of a poll: an ordinary key's character, an extended key's negative scan code,
// or 0 for none.
int PolledKey() {
  int key = 0;
  const int r = PollKey(&key);
  if (r < 0) return 0;
  return r == 1 ? -key : key;
}

void RunCommand(MenuCommand command) {
  HidePointerWhenPresent();
  ShowPointerWhenPresent();
  command();
  HidePointerWhenPresent();
  ShowPointerWhenPresent();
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
  CellBuffer helpRow[HELP_ROW_BYTES];
  HelpLineSpot help{helpRow};
  int keepBar = 1;
  int areaTop = 0, areaBottom = 0;
  CellBuffer* saved = nullptr;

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

}  // namespace

int MenuBar(const char* heading, int headingBelow, int barRow, int barFg, int barBg, int selectFg,
            int selectBg, const MenuEntry* entries, int entryCount, int boxStyle, int keepBar,
            const HelpLine* titleHelp, int* lastResult) {
  *lastResult = -1;
  if (entryCount < 2) return MENUBAR_TOO_WIDE;
  int sum = 0;
  int lengthSum = 0;
  for (int i = 0; i < entryCount; ++i) {
    const int n = static_cast<int>(std::strlen(entries[i].title));
    sum += n + 1;
    lengthSum += n;
  }
  if (sum > 80) return MENUBAR_TOO_WIDE;
  const int width = boxStyle ? 76 : 80;
  const int freeSpace = width - lengthSum;
  const int gap = freeSpace / (entryCount - 1);
  const int extra = freeSpace % (entryCount - 1);
  const bool hasHeading = heading && heading[0];

  Bar bar{};
  bar.entries = entries;
  bar.count = entryCount;
  bar.barFg = barFg;
  bar.barBg = barBg;
  bar.selectFg = selectFg;
  bar.selectBg = selectBg;
  bar.titleHelp = titleHelp;
  bar.keepBar = keepBar;
  int rows = 1;
  int headingRow = -1;
  if (boxStyle) {
    rows = 3;
    bar.titleRow = barRow + 1;
    bar.pullDownTop = bar.titleRow + 2;
    headingRow = headingBelow ? barRow + 2 : barRow;
  } else if (hasHeading) {
    rows = 2;
    bar.titleRow = headingBelow ? barRow : barRow + 1;
    headingRow = headingBelow ? barRow + 1 : barRow;
    bar.pullDownTop = bar.titleRow + (headingBelow ? 2 : 1);
  } else {
    bar.titleRow = barRow;
    bar.pullDownTop = barRow + 1;
  }
  bar.areaTop = barRow;
  bar.areaBottom = barRow + rows - 1;

  int* arrays = static_cast<int*>(ToolkitAlloc(sizeof(int) * 4 * static_cast<size_t>(entryCount)));
  bar.saved = static_cast<CellBuffer*>(ToolkitAlloc(static_cast<size_t>(rows) * 80 * 2));
  if (!arrays || !bar.saved) {
    ToolkitFree(arrays);
    ToolkitFree(bar.saved);
    return MENUBAR_NO_MEMORY;
  }
  bar.lengths = arrays;
  bar.letters = arrays + entryCount;
  bar.first = arrays + 2 * entryCount;
  bar.last = arrays + 3 * entryCount;
  for (int i = 0; i < entryCount; ++i) {
    bar.lengths[i] = static_cast<int>(std::strlen(entries[i].title));
    bar.letters[i] = HotLetter(entries[i].title);
  }
  bar.lettersUsable = HotLettersDistinct(bar.letters, entryCount);

  int savedRow = 0, savedCol = 0;
  GetCursor(&savedRow, &savedCol);
  SetCursorShape(1, 0, 0);
  HidePointerWhenPresent();

  SaveRect(bar.areaTop, 0, bar.areaBottom, LastColumn, bar.saved);
  ScrollRect(0, barFg, barBg, bar.areaTop, 0, bar.areaBottom, LastColumn, 0);
  if (boxStyle)
    DrawFrame(bar.areaTop, 0, bar.areaBottom, LastColumn, barFg, barBg,
              static_cast<FrameStyle>(boxStyle));
  if (hasHeading) {
    PutText(heading, barFg, barBg, headingRow, (80 - static_cast<int>(std::strlen(heading))) / 2);
  }
  WindowShadow* shadow = OpenShadow(bar.areaTop, 0, rows, 80);

  for (int i = 0; i < entryCount; ++i) {
    if (i == 0) {
      bar.first[0] = boxStyle ? 2 : 0;
    } else {
      bar.first[i] = bar.last[i - 1] + gap + 1 + (i <= extra ? 1 : 0);
    }
    bar.last[i] = bar.first[i] + bar.lengths[i] - 1;
    PutTextAt(bar.titleRow, bar.first[i], barFg, barBg, entries[i].title);
  }

  bar.Paint(0, selectFg, selectBg);
  if (MousePresent) {
    if (ActiveMenus == 0) PointerTo(bar.titleRow, bar.first[0]);
    bar.pointerCol = bar.first[0];
  }
  ShowPointerWhenPresent();
  bar.HelpOn();
  ++ActiveMenus;

  Next next = Next::kPoll;
  while (next != Next::kLeave) {
    switch (next) {
      case Next::kPoll:
        next = HandleKey(bar, PolledKey(), lastResult);
        if (next == Next::kPoll) next = Next::kMouse;
        break;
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

  HidePointerWhenPresent();
  bar.HelpOff();
  --ActiveMenus;
  ShowPointerWhenPresent();
  SetCursor(savedRow, savedCol);
  if (keepBar) {
    DiscardShadow(shadow);
  } else {
    RemoveShadow(shadow);
    RestoreRect(bar.areaTop, 0, bar.areaBottom, LastColumn, bar.saved);
  }
  ToolkitFree(bar.saved);
  ToolkitFree(arrays);
  return bar.lastChosen;
}
