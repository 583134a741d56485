// The pull-down of one menu title.
#include <algorithm>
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

// The titles of the bar the pull-down hangs from, for clicks on the others.
struct BarTitles {
  int row;
  const int* first;
  const int* last;
  int count;
  int current;  // the pull-down's own

  // The title whose columns hold col, or −1.
  int At(int col) const {
    int title = -1;
    for (int i = 0; i < count; ++i) {
      if (col >= first[i] && col <= last[i]) title = i;
    }
    return title;
  }
};

// How a step of the loop ends: the pull-down goes on, is done with its result, or gives way to
// another title of the bar.
enum class Step { kGoOn, kDone, kOtherTitle };

// The pull-down of one call: its box, items and selection.
struct Box {
  int top, left, bottom, right;
  int insideTop, insideLeft, insideBottom, insideRight;
  int fg, bg;
  int frameStyle;  // a FrameStyle
  int rows;
  const char* const* items;
  int itemCount;
  const int* letters;
  bool lettersUsable;
  const HelpLine* help;
  int selected = 0;
  CellBuffer* saved = nullptr;
  WindowShadow* shadow = nullptr;
  CellBuffer helpRow[SCREEN_ROW_BYTES];
  HelpLineSpot helpSpot{helpRow};

  // The box of the items at (top, left), widest as the longest item: moved left as far as the
  // screen needs (and cut at its width), every item on a row of its own. false when it runs
  // below the last row.
  bool Place(int atTop, int atLeft, int width, int visibleRows) {
    // Every item row is shown: a scrolling pull-down is not needed by any menu.
    rows = visibleRows < 1 || visibleRows > itemCount ? itemCount : visibleRows;
    const bool framed = frameStyle != 0;
    const int inset = framed ? 1 : 0;
    // The room across the screen, frame excluded; a box that would run past it moves left.
    const int room = SCREEN_COLUMNS - 2 * inset;
    width = std::min(width, room);
    if (atLeft + width > room - 1) atLeft = room - width;
    top = atTop;
    left = atLeft;
    bottom = atTop + rows - 1 + 2 * inset;
    right = atLeft + width - 1 + 2 * inset;
    insideTop = atTop + inset;
    insideLeft = atLeft + inset;
    insideBottom = insideTop + rows - 1;
    insideRight = insideLeft + width - 1;
    return bottom <= LastRow;
  }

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

  // Saves the screen under the box and draws it with item 0 selected.
  void Open() {
    HidePointerWhenPresent();
    SaveRect(top, left, bottom, right, saved);
    ScrollRect(0, fg, bg, top, left, bottom, right, 0);
    if (frameStyle != 0) {
      DrawFrame(top, left, bottom, right, fg, bg, static_cast<FrameStyle>(frameStyle));
    }
    shadow = OpenShadow(top, left, bottom - top + 1, right - left + 1);
    WriteItems();
    Highlight(0, true);
    ShowPointerWhenPresent();
    HelpOn();
  }
  // Gives back the screen under the box; the pointer is hidden meanwhile when hidePointer.
  void Close(bool hidePointer) {
    if (hidePointer) HidePointerWhenPresent();
    HelpOff();
    RemoveShadow(shadow);
    RestoreRect(top, left, bottom, right, saved);
    ToolkitFree(saved);
    ShowPointerWhenPresent();
  }

  // Runs draw with the screen under the box and its shadow in their place, keeps what draw made
  // of those cells for the box's close, and puts the box and its shadow back on top.
  void DrawUnder(void (*draw)()) {
    CellBuffer face[SCREEN_ROW_BYTES * (LastRow + 1)];
    SaveRect(top, left, bottom, right, face);
    // The shadow's hide is a toggle: off now (the cells under it back), shaded again below over
    // what those cells hold then.
    if (shadow) DecorationHooks.hide(shadow);
    RestoreRect(top, left, bottom, right, saved);
    draw();
    SaveRect(top, left, bottom, right, saved);
    RestoreRect(top, left, bottom, right, face);
    if (shadow) DecorationHooks.hide(shadow);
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

  // The item whose hot letter the key is, or −1.
  int ItemOfLetter(int key) const {
    if (!lettersUsable || key <= 0) return -1;
    for (int i = 0; i < itemCount; ++i) {
      if (letters[i] == HotLetterOfKey(key)) return i;
    }
    return -1;
  }

  // One key: the selection moves, or the pull-down is done with *result.
  Step Key(int key, int* result) {
    if (key == KEYCODE_BLANK) key = KEYCODE_DOWN;
    switch (key) {
      case 0:
        return Step::kGoOn;
      case KEYCODE_UP:
        MoveTo(selected == 0 ? rows - 1 : selected - 1, false, true);
        return Step::kGoOn;
      case KEYCODE_DOWN:
        MoveTo(selected == rows - 1 ? 0 : selected + 1, false, true);
        return Step::kGoOn;
      case KEYCODE_HOME:
        MoveTo(0, true, true);
        return Step::kGoOn;
      case KEYCODE_PAGE_UP:
        if (selected != 0) MoveTo(0, true, true);
        return Step::kGoOn;
      case KEYCODE_END:
        MoveTo(rows - 1, true, true);
        return Step::kGoOn;
      case KEYCODE_PAGE_DOWN:
        if (selected != rows - 1) MoveTo(rows - 1, true, true);
        return Step::kGoOn;
      case KEYCODE_LEFT:
        *result = PULLDOWN_LEFT;
        return Step::kDone;
      case KEYCODE_RIGHT:
        *result = PULLDOWN_RIGHT;
        return Step::kDone;
      case KEYCODE_ESCAPE:
        *result = PULLDOWN_ESCAPE;
        return Step::kDone;
      case KEYCODE_ENTER:
        *result = selected;
        return Step::kDone;
      default:
        break;
    }
    const int item = ItemOfLetter(key);
    if (item < 0) {
      ErrorBeep();
      return Step::kGoOn;
    }
    *result = item;
    return Step::kDone;
  }

  // One look at the mouse: the left button on another title of the bar gives way to it; inside
  // the box the left button chooses the selected item, and otherwise the selection follows the
  // pointer. The button is tested first, so a click chooses the item that was selected when the
  // look began.
  Step Mouse(const BarTitles& titles, int* result) {
    int x = 0, y = 0, leftDown = 0, rightDown = 0;
    ReadPointer(&x, &y, &leftDown, &rightDown);
    const int col = x / MOUSE_UNITS_PER_CELL;
    const int row = y / MOUSE_UNITS_PER_CELL;
    if (row == titles.row && leftDown) {
      const int title = titles.At(col);
      if (title >= 0 && title != titles.current) return Step::kOtherTitle;
    }
    if (row < insideTop || row > insideBottom || col < insideLeft || col > insideRight) {
      return Step::kGoOn;
    }
    if (leftDown) {
      *result = selected;
      return Step::kDone;
    }
    if (row - insideTop != selected) MoveTo(row - insideTop, false, false);
    return Step::kGoOn;
  }
};

// The pull-down waiting for the user now, or null.
Box* gOpenBox = nullptr;

}  // namespace

void DrawUnderMenus(void (*draw)()) {
  if (gOpenBox) {
    gOpenBox->DrawUnder(draw);
  } else {
    draw();
  }
}

int PullDown(int barRow, const int* firstColumns, const int* lastColumns, int current,
             int entryCount, int top, int left, const char* const* items, int itemCount,
             int visibleRows, int fg, int bg, int frameStyle, const HelpLine* itemHelp) {
  if (itemCount <= 0) return PULLDOWN_ESCAPE;
  int* letters = static_cast<int*>(ToolkitAlloc(sizeof(int) * static_cast<size_t>(itemCount)));
  if (!letters) return PULLDOWN_ESCAPE;
  int longest = 1;
  for (int i = 0; i < itemCount; ++i) {
    letters[i] = HotLetter(items[i]);
    longest = std::max(longest, static_cast<int>(std::strlen(items[i])));
  }

  Box box;
  box.fg = fg;
  box.bg = bg;
  box.frameStyle = frameStyle;
  box.items = items;
  box.itemCount = itemCount;
  box.letters = letters;
  box.help = itemHelp;
  if (box.Place(top, left, longest, visibleRows)) {
    box.saved = static_cast<CellBuffer*>(ToolkitAlloc(
        static_cast<size_t>(CellBufferSize(box.top, box.left, box.bottom, box.right))));
  }
  if (!box.saved) {
    ToolkitFree(letters);
    return PULLDOWN_ESCAPE;
  }
  box.lettersUsable = HotLettersDistinct(letters, itemCount);
  box.Open();

  const BarTitles titles{barRow, firstColumns, lastColumns, entryCount, current};
  int result = PULLDOWN_ESCAPE;
  Step step = Step::kGoOn;
  gOpenBox = &box;
  while (step == Step::kGoOn) {
    RunMenuWait();
    int key = 0;
    if (PollKeyCode(&key)) step = box.Key(key, &result);
    if (step == Step::kGoOn && MousePresent) step = box.Mouse(titles, &result);
  }
  gOpenBox = nullptr;
  // Giving way to another title, the box goes with the pointer shown.
  box.Close(step != Step::kOtherTitle);
  ToolkitFree(letters);
  return step == Step::kOtherTitle ? PULLDOWN_OTHER_TITLE : result;
}
