#include "tui/menus/ask_box.h"

#include <cstddef>

#include "tui/entry/cursor_shape.h"
#include "tui/screen/allocation.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/menu_parts.h"
#include "tui/screen/mouse.h"
#include "tui/screen/shadow.h"
#include "tui/screen/speaker.h"
#include "tui/screen/video.h"
#include "tui/screen/window.h"

namespace {

// Where a button stands: its box, label and pointer columns as offsets from the inner left column
// L (fromRight false) or the inner right column R (fromRight true).
struct ButtonPlace {
  const char* label;  // its first letter chooses the button
  bool fromRight;
  int boxFirst, boxLast, labelColumn, pointerColumn;
};

constexpr ButtonPlace kYesNo[] = {{"YES", false, 2, 8, 4, 5}, {"NO", true, -7, -2, -5, -5}};
constexpr ButtonPlace kOkCancel[] = {{"OK", false, 2, 7, 4, 5}, {"CANCEL", true, -11, -2, -9, -6}};
constexpr ButtonPlace kYesNoCancel[] = {
    {"YES", false, 1, 7, 3, 4}, {"NO", false, 10, 15, 12, 12}, {"CANCEL", false, 18, 27, 20, 23}};

struct ButtonRow {
  const ButtonPlace* places;
  int count;
};
constexpr ButtonRow kButtonSets[] = {{kYesNo, 2}, {kOkCancel, 2}, {kYesNoCancel, 3}};

// The button a letter key names in this set, or −1 (the key is no letter of the box).
int ButtonOfLetter(const ButtonRow& buttons, int key) {
  for (int i = 0; i < buttons.count; ++i) {
    if (HotLetterOfKey(key) == buttons.places[i].label[0]) return i;
  }
  return -1;
}

// The box of one call: its rectangle, colours, buttons and the focus.
struct Box {
  int top, left, bottom, right;
  int inset;  // 1 inside a frame, 0 without one
  int innerLeft, innerRight;
  int textFg, textBg, buttonFg, buttonBg;
  FrameStyle style;
  ButtonRow buttons;
  int selected = 0;
  int cursorRow = 0, cursorCol = 0;  // where the cursor was
  CellBuffer* saved = nullptr;
  WindowShadow* shadow = nullptr;

  // 31 columns wide in a frame, 29 without, lineCount + 7 rows high from (top, left). false when
  // that is off the screen.
  bool Place(int atTop, int atLeft, int lineCount) {
    inset = style != FRAME_NONE ? 1 : 0;
    const int width = inset ? 31 : 29;
    top = atTop;
    left = atLeft;
    bottom = atTop + lineCount + 6;
    right = atLeft + width - 1;
    innerLeft = atLeft + inset;
    innerRight = right - inset;
    return lineCount >= 0 && atTop >= 0 && atLeft >= 0 && bottom <= LastRow && right <= LastColumn;
  }
  int Height() const { return bottom - top + 1; }
  int Width() const { return right - left + 1; }

  int Column(const ButtonPlace& p, int offset) const {
    return (p.fromRight ? innerRight : innerLeft) + offset;
  }
  int BoxTop() const { return bottom - 4; }
  int LabelRow() const { return bottom - 3; }
  int BoxBottom() const { return bottom - 2; }

  // A focused outline has the button colours swapped.
  void DrawOutline(int i, bool focused) const {
    const ButtonPlace& p = buttons.places[i];
    ButtonFrame(BoxTop(), Column(p, p.boxFirst), BoxBottom(), Column(p, p.boxLast),
                focused ? buttonBg : buttonFg, focused ? buttonFg : buttonBg, focused ? 1 : 0);
  }
  void DrawButton(int i, bool focused) const {
    const ButtonPlace& p = buttons.places[i];
    FillAttr(BoxTop(), Column(p, p.boxFirst), BoxBottom(), Column(p, p.boxLast), buttonFg,
             buttonBg);
    SetCursor(LabelRow(), Column(p, p.labelColumn));
    PutString(p.label, buttonFg, buttonBg);
    DrawOutline(i, focused);
  }
  void PointerTo(int i) const {
    const ButtonPlace& p = buttons.places[i];
    MovePointerToCell(LabelRow(), Column(p, p.pointerColumn));
  }
  // The button under the cell, or −1.
  int ButtonAt(int row, int col) const {
    if (row < BoxTop() || row > BoxBottom()) return -1;
    for (int i = 0; i < buttons.count; ++i) {
      const ButtonPlace& p = buttons.places[i];
      if (col >= Column(p, p.boxFirst) && col <= Column(p, p.boxLast)) return i;
    }
    return -1;
  }
  // The focus moves from one button to another; a key move also takes the pointer along.
  void MoveFocus(int from, int to, bool movePointer) const {
    HidePointerWhenPresent();
    DrawOutline(from, false);
    DrawOutline(to, true);
    if (MousePresent) {
      if (movePointer) PointerTo(to);
      ShowPointer();
    }
  }
  // The animations' frames in the text colours, framed only with a frame style: growing ones
  // framed first and then blanked, shrinking ones blanked and then framed.
  AnimationLook Look(bool growing) const {
    return {textFg, textBg, textFg, textBg, style, growing, false};
  }
  void Grow() const { GrowAnimation(top, left, bottom, right, Look(true)); }
  // Every box is at least 8 rows by 29 columns: the edges move in at least once.
  void Shrink() const { ShrinkAnimation(top, left, bottom, right, 1, 1, Look(false), saved); }

  // Grows over the saved screen; the frame, the lines, the buttons with the first one focused,
  // and the pointer on it.
  void Open(const char* const* lines, int lineCount) {
    SaveRect(top, left, bottom, right, saved);
    Grow();
    if (style != FRAME_NONE) {
      DrawFrame(top, left, bottom, right, textFg, textBg, style);
      ScrollRect(0, textFg, textBg, top + 1, left + 1, bottom - 1, right - 1, 0);
    } else {
      ScrollRect(0, textFg, textBg, top, left, bottom, right, 0);
    }
    shadow = OpenShadow(top, left, Height(), Width());
    for (int i = 0; i < lineCount; ++i) {
      if (!lines || !lines[i]) continue;
      SetCursor(top + inset + i, innerLeft);
      PutStringN(lines[i], textFg, textBg, ASKBOX_LINE_WIDTH);
    }
    for (int i = 0; i < buttons.count; ++i) DrawButton(i, i == 0);
    if (MousePresent) {
      PointerTo(0);
      ShowPointer();
    }
  }
  // Shrinks away over the saved screen; the underline cursor back where it was.
  void Close() {
    HidePointerWhenPresent();
    RemoveShadow(shadow);
    Shrink();
    ShowPointerWhenPresent();
    ShowCursor();
    SetCursor(cursorRow, cursorCol);
  }

  void Focus(int button, bool movePointer) {
    if (button == selected) return;
    MoveFocus(selected, button, movePointer);
    selected = button;
  }

  // One key: true when it accepts the selected button. Tab, Right and the letters move the focus
  // on, Shift+Tab and Left back; a letter that names a button of the set accepts that one at once.
  bool Key(int key) {
    const int last = buttons.count - 1;
    switch (key) {
      case KEYCODE_RIGHT:
      case KEYCODE_TAB:
      case 'C':
      case 'N':
      case 'O':
      case 'Y':
      case 'c':
      case 'n':
      case 'o':
      case 'y': {
        const int named = key > 0 ? ButtonOfLetter(buttons, key) : -1;
        if (named >= 0) {
          selected = named;
          return true;
        }
        Focus(selected == last ? 0 : selected + 1, true);
        return false;
      }
      case KEYCODE_LEFT:
      case KEYCODE_SHIFT_TAB:
        Focus(selected == 0 ? last : selected - 1, true);
        return false;
      case KEYCODE_ENTER:
        return true;
      default:
        ErrorBeep();
        return false;
    }
  }

  // One look at the mouse: the focus follows the pointer onto a button, and the left button
  // down there accepts it.
  bool Mouse() {
    int x = 0, y = 0, leftDown = 0, rightDown = 0;
    ReadPointer(&x, &y, &leftDown, &rightDown);
    const int under = ButtonAt(y / MOUSE_UNITS_PER_CELL, x / MOUSE_UNITS_PER_CELL);
    if (under < 0) return false;
    Focus(under, false);
    return leftDown != 0;
  }
};

}  // namespace

void ButtonFrame(int top, int left, int bottom, int right, int fg, int bg, int focused) {
  DrawFrame(top, left, bottom, right, fg, bg, focused ? FRAME_DOUBLE : FRAME_SINGLE);
}

int AskBox(ButtonSet buttons, int top, int left, FrameStyle frameStyle, int textFg, int textBg,
           int buttonFg, int buttonBg, const char* const* lines, int lineCount) {
  if (buttons < YesNo || buttons > YesNoCancel) return ASKBOX_FAILED;
  Box box{};
  box.textFg = textFg;
  box.textBg = textBg;
  box.buttonFg = buttonFg;
  box.buttonBg = buttonBg;
  box.style = frameStyle;
  box.buttons = kButtonSets[buttons];
  // Nothing that would be drawn off the screen.
  if (!box.Place(top, left, lineCount)) return ASKBOX_FAILED;

  GetCursor(&box.cursorRow, &box.cursorCol);
  SetCursorShape(1, 0, 0);
  HidePointerWhenPresent();
  box.saved = static_cast<CellBuffer*>(
      ToolkitAlloc(static_cast<size_t>(CellBufferSize(box.top, box.left, box.bottom, box.right))));
  if (!box.saved) {
    ShowCursor();
    ShowPointerWhenPresent();
    return ASKBOX_FAILED;
  }
  box.Open(lines, lineCount);
  for (;;) {
    int key = 0;
    if (PollKeyCode(&key) && box.Key(key)) break;
    if (MousePresent && box.Mouse()) break;
  }
  box.Close();
  ToolkitFree(box.saved);
  return box.selected;
}
