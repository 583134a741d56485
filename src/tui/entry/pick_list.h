// Pop-up pick lists: a modal column of text items over the screen, from which the user chooses one
// with a highlight bar (keys or mouse), an item's hot letter or a click. PickList shows all its
// items; ScrollingPickList shows a window of rows onto a longer list and scrolls it.
#pragma once

#include "tui/screen/menu_parts.h"
#include "tui/screen/rectangles.h"

// Results besides an item index.
inline constexpr int PICKLIST_CANCEL = -1;    // Escape, the right button (PickList), no memory
inline constexpr int PICKLIST_KEY_ZERO = -2;  // ScrollingPickList: a key of code 0 (F1) while the
                                              // hot letters are in force

// ScrollingPickList with the right button held on its first or last row scrolls a line each
// time this many hundredths of a second have passed.
inline constexpr int PICKLIST_SCROLL_PAUSE_HUNDREDTHS = 5;

// items: count (at least 1) zero-terminated texts. The pop-up is the longest item (or the title)
// wide, plus the frame; items longer than the room to the screen's right edge are cut there.
// title: empty for none; titleBelow 0 puts it at the top. help: one HelpLine per item, or null.
// Answers the chosen index or a PICKLIST_ result; PICKLIST_CANCEL with nothing drawn when memory
// runs out or the list's rows do not fit between top and the last screen row.
int PickList(int top, int left, const char* const* items, int count, int fg, int bg,
             FrameStyle frameStyle, const char* title, int titleBelow, const HelpLine* help);

// As PickList, with visible rows (1 to count) shown at a time. Rows that would run below the last
// screen row are not shown (the list scrolls through the rest).
int ScrollingPickList(int top, int left, const char* const* items, int count, int visible, int fg,
                      int bg, FrameStyle frameStyle, const char* title, int titleBelow,
                      const HelpLine* help);

// Keys of the caller's beside the list's own: a key the list has no use for (one it would answer
// with the error beep) goes to handler with the highlighted item's index. When the handler takes
// it (true) the list goes on as it was, with no beep; a handler that draws gives back the screen
// it covered before it returns.
struct PickListKeys {
  bool (*handler)(int key, int current, void* context) = nullptr;
  void* context = nullptr;
};

// ScrollingPickList with the caller's keys.
int ScrollingPickListWithKeys(int top, int left, const char* const* items, int count, int visible,
                              int fg, int bg, FrameStyle frameStyle, const char* title,
                              int titleBelow, const HelpLine* help, const PickListKeys& keys);
