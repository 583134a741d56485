#include "files/screen_redraw.h"

namespace {
ScreenRedraw gRedraw = nullptr;
}  // namespace

void SetScreenRedraw(ScreenRedraw redraw) { gRedraw = redraw; }

void RedrawScreen() {
  if (gRedraw) gRedraw();
}
