#include "tui/screen/notice.h"

#include <cstring>

#include "tui/screen/color_scheme.h"

int OpenNotice(Window** window, const char* text, int row, int col) {
  const int n = static_cast<int>(std::strlen(text));
  *window = OpenWindow(row, col, row + 2, col + n + 1, FRAME_SINGLE, AlertColors.fg,
                       AlertColors.bg, AlertButtonColors.fg, AlertButtonColors.bg);
  if (!*window) return 0;
  WindowGoto(*window, 0, 0);
  WindowPrint(*window, text, AlertColors.fg, AlertColors.bg);
  return 1;
}
