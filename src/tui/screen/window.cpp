#include "tui/screen/window.h"

#include <algorithm>

#include "tui/screen/allocation.h"
#include "tui/screen/video.h"

namespace {

void DrawAnimationFrame(const AnimationLook& look, int top, int left, int bottom, int right) {
  const bool framed = look.frameAlways || look.frameStyle != FRAME_NONE;
  if (framed && look.frameFirst) {
    DrawFrame(top, left, bottom, right, look.frameFg, look.frameBg, look.frameStyle);
  }
  ScrollRect(0, look.fillFg, look.fillBg, top, left, bottom, right, 0);
  if (framed && !look.frameFirst) {
    DrawFrame(top, left, bottom, right, look.frameFg, look.frameBg, look.frameStyle);
  }
}

// A window's frames: the inside colours blanked, then the frame; growing ones only with a frame
// style, shrinking ones always.
AnimationLook WindowLook(const Window& w, bool shrinking) {
  return {w.fillFg, w.fillBg, w.frameFg, w.frameBg, w.frameStyle, false, shrinking};
}

}  // namespace

void GrowAnimation(int top, int left, int bottom, int right, const AnimationLook& look) {
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // The first frame stays inside the rectangle, which one below the smallest size would leave.
  int l = std::clamp(left + width / 2 - (width % 2 ? 1 : 2), left, right);
  int r = std::clamp(right - (width / 2 + 1), l, right);
  int t = std::clamp(top + height / 2 - (height % 2 ? 1 : 2), top, bottom);
  int b = std::clamp(bottom - (height / 2 + 1), t, bottom);
  while (l > left || r < right || t > top || b < bottom) {
    DrawAnimationFrame(look, t, l, b, r);
    l = std::max(l - AnimationStep, left);
    r = std::min(r + AnimationStep, right);
    t = std::max(t - AnimationStep, top);
    b = std::min(b + AnimationStep, bottom);
  }
}

int ShrinkAnimation(int top, int left, int bottom, int right, int columnsApart, int rowsApart,
                    const AnimationLook& look, const CellBuffer* saved) {
  int t = top, l = left, b = bottom, r = right;
  int moved = 0;
  do {
    DrawAnimationFrame(look, t, l, b, r);
    if (r - l > columnsApart) {
      moved = 1;
      r -= AnimationStep;
      if (r - l > columnsApart) l += AnimationStep;
    }
    if (b - t > rowsApart) {
      moved = 1;
      b -= AnimationStep;
      if (b - t > rowsApart) t += AnimationStep;
    }
    RestoreRect(top, left, bottom, right, saved);
  } while (r - l > columnsApart || b - t > rowsApart);
  return moved;
}

Window* OpenWindow(int top, int left, int bottom, int right, FrameStyle frameStyle, int fillFg,
                   int fillBg, int frameFg, int frameBg) {
  auto* w = static_cast<Window*>(ToolkitAlloc(sizeof(Window)));
  if (!w) return nullptr;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  auto* saved = static_cast<CellBuffer*>(
      ToolkitAlloc(static_cast<size_t>(CellBufferSize(top, left, bottom, right))));
  if (!saved) {
    ToolkitFree(w);
    return nullptr;
  }
  SaveRect(top, left, bottom, right, saved);
  w->left = static_cast<int16_t>(left);
  w->top = static_cast<int16_t>(top);
  w->right = static_cast<int16_t>(right);
  w->bottom = static_cast<int16_t>(bottom);
  w->fillFg = static_cast<int16_t>(fillFg);
  w->fillBg = static_cast<int16_t>(fillBg);
  w->frameFg = static_cast<int16_t>(frameFg);
  w->frameBg = static_cast<int16_t>(frameBg);
  w->frameStyle = frameStyle;
  w->saved = saved;
  const int inset = frameStyle != FRAME_NONE ? 1 : 0;
  w->curRow = static_cast<int16_t>(top + inset);
  w->curCol = static_cast<int16_t>(left + inset);

  GrowAnimation(top, left, bottom, right, WindowLook(*w, false));
  ScrollRect(0, fillFg, fillBg, top + 1, left + 1, bottom - 1, right - 1, 0);
  if (frameStyle != FRAME_NONE) {
    DrawFrame(top, left, bottom, right, frameFg, frameBg, frameStyle);
  } else {
    ScrollRect(0, fillFg, fillBg, top, left, bottom, right, 0);
  }
  w->shadow = OpenShadow(top, left, height, width);
  return w;
}

int CloseWindow(Window* w) {
  if (!w) return 0;
  RemoveShadow(w->shadow);
  w->shadow = nullptr;
  // Left and right stop 2 apart: the narrowest frame DrawFrame draws is 3 columns wide.
  const int ran = ShrinkAnimation(w->top, w->left, w->bottom, w->right, AnimationStep + 1,
                                  AnimationStep, WindowLook(*w, true), w->saved);
  ToolkitFree(w->saved);
  ToolkitFree(w);
  return ran;
}

int WindowGoto(Window* w, int row, int col) {
  if (row < 0 || col < 0 || w->left + col >= w->right || w->top + row >= w->bottom) return -1;
  const int inset = w->frameStyle != FRAME_NONE ? 1 : 0;
  w->curRow = static_cast<int16_t>(w->top + row + inset);
  w->curCol = static_cast<int16_t>(w->left + col + inset);
  SetCursor(w->curRow, w->curCol);
  return 0;
}

void WindowPrint(Window* w, const char* text, int fg, int bg) {
  const int written = PutStringN(text, fg, bg, w->right - w->curCol);
  w->curCol = static_cast<int16_t>(w->curCol + written);
}
