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

// The box of one call: its rectangle, colours and buttons.
struct Box {
  int top, left, bottom, right;
  int innerLeft, innerRight;
  int textFg, textBg, buttonFg, buttonBg;
  FrameStyle style;
  ButtonRow buttons;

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
  void Shrink(const CellBuffer* saved) const {
    ShrinkAnimation(top, left, bottom, right, 1, 1, Look(false), saved);
  }
};

// The button a letter key names in this set, or −1 (the key is no letter of the box).
int ButtonOfLetter(const ButtonRow& buttons, int key) {
  for (int i = 0; i < buttons.count; ++i) {
    if (HotLetterOfKey(key) == buttons.places[i].label[0]) return i;
  }
  return -1;
}

}  // namespace

void ButtonFrame(int top, int left, int bottom, int right, int fg, int bg, int focused) {
  DrawFrame(top, left, bottom, right, fg, bg, focused ? FRAME_DOUBLE : FRAME_SINGLE);
}

int AskBox(ButtonSet buttons, int top, int left, FrameStyle frameStyle, int textFg, int textBg,
           int buttonFg, int buttonBg, const char* const* lines, int lineCount) {
  const int inset = frameStyle != FRAME_NONE ? 1 : 0;
  const int width = inset ? 31 : 29;
  const int height = lineCount + 7;
  // Nothing that would be drawn off the screen.
  if (buttons < YesNo || buttons > YesNoCancel || lineCount < 0 || top < 0 || left < 0 ||
      top + height - 1 > LastRow || left + width - 1 > LastColumn) {
    return ASKBOX_FAILED;
  }
  Box box{};
  box.top = top;
  box.left = left;
  box.bottom = top + lineCount + 6;
  box.right = left + width - 1;
  box.innerLeft = left + inset;
  box.innerRight = box.right - inset;
  box.textFg = textFg;
  box.textBg = textBg;
  box.buttonFg = buttonFg;
  box.buttonBg = buttonBg;
  box.style = frameStyle;
  box.buttons = kButtonSets[buttons];

  int cursorRow = 0, cursorCol = 0;
  GetCursor(&cursorRow, &cursorCol);
  SetCursorShape(1, 0, 0);
  HidePointerWhenPresent();
  auto* saved = static_cast<CellBuffer*>(
      ToolkitAlloc(static_cast<size_t>(CellBufferSize(box.top, box.left, box.bottom, box.right))));
  if (!saved) {
    ShowCursor();
    ShowPointerWhenPresent();
    return ASKBOX_FAILED;
  }
  SaveRect(box.top, box.left, box.bottom, box.right, saved);

  box.Grow();
  if (frameStyle != FRAME_NONE) {
    DrawFrame(box.top, box.left, box.bottom, box.right, textFg, textBg, frameStyle);
    ScrollRect(0, textFg, textBg, box.top + 1, box.left + 1, box.bottom - 1, box.right - 1, 0);
  } else {
    ScrollRect(0, textFg, textBg, box.top, box.left, box.bottom, box.right, 0);
  }
  WindowShadow* shadow = OpenShadow(box.top, box.left, height, width);
  for (int i = 0; i < lineCount; ++i) {
    if (!lines || !lines[i]) continue;
    SetCursor(box.top + inset + i, box.innerLeft);
    PutStringN(lines[i], textFg, textBg, ASKBOX_LINE_WIDTH);
  }
  for (int i = 0; i < box.buttons.count; ++i) box.DrawButton(i, i == 0);
  if (MousePresent) {
    box.PointerTo(0);
    ShowPointer();
  }

  const int last = box.buttons.count - 1;
  int selected = 0;
  bool accepted = false;
  while (!accepted) {
    int key = 0;
    const int polled = PollKey(&key);
    if (polled >= 0) {
      if (polled == 1) key = -key;
      int next = selected;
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
          next = selected == last ? 0 : selected + 1;
          const int named = key > 0 ? ButtonOfLetter(box.buttons, key) : -1;
          if (named >= 0) {
            selected = named;
            accepted = true;
          }
          break;
        }
        case KEYCODE_LEFT:
        case KEYCODE_SHIFT_TAB:
          next = selected == 0 ? last : selected - 1;
          break;
        case KEYCODE_ENTER:
          accepted = true;
          break;
        default:
          ErrorBeep();
          break;
      }
      if (accepted) break;
      if (next != selected) {
        box.MoveFocus(selected, next, true);
        selected = next;
      }
    }
    if (!MousePresent) continue;
    int x = 0, y = 0, leftDown = 0, rightDown = 0;
    ReadPointer(&x, &y, &leftDown, &rightDown);
    const int under = box.ButtonAt(y / MOUSE_UNITS_PER_CELL, x / MOUSE_UNITS_PER_CELL);
    if (under < 0) continue;
    if (under != selected) {
      box.MoveFocus(selected, under, false);
      selected = under;
    }
    if (leftDown) accepted = true;
  }

  HidePointerWhenPresent();
  RemoveShadow(shadow);
  box.Shrink(saved);
  ShowPointerWhenPresent();
  ShowCursor();
  SetCursor(cursorRow, cursorCol);
  ToolkitFree(saved);
  return selected;
}
