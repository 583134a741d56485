#include "tui/screen/window.h"

#include <algorithm>

#include "tui/screen/allocation.h"
#include "tui/screen/video.h"

namespace {

// Blanks the rectangle in the window's inside colours and draws its frame.
void DrawAnimationFrame(const Window& w, int top, int left, int bottom, int right, bool withFrame) {
  ScrollRect(0, w.fillFg, w.fillBg, top, left, bottom, right, 0);
  if (withFrame) DrawFrame(top, left, bottom, right, w.frameFg, w.frameBg, w.frameStyle);
}

// Grows from the middle of the window to its full size, AnimationStep cells a side per frame.
void GrowWindow(const Window& w) {
  const int width = w.right - w.left + 1;
  const int height = w.bottom - w.top + 1;
  // The first frame stays inside the window, which a window below the smallest size would leave.
  int left = std::clamp(w.left + width / 2 - (width % 2 ? 1 : 2), int{w.left}, int{w.right});
  int right = std::clamp(w.right - (width / 2 + 1), left, int{w.right});
  int top = std::clamp(w.top + height / 2 - (height % 2 ? 1 : 2), int{w.top}, int{w.bottom});
  int bottom = std::clamp(w.bottom - (height / 2 + 1), top, int{w.bottom});
  while (left > w.left || right < w.right || top > w.top || bottom < w.bottom) {
    DrawAnimationFrame(w, top, left, bottom, right, w.frameStyle != FRAME_NONE);
    left = std::max(left - AnimationStep, int{w.left});
    right = std::min(right + AnimationStep, int{w.right});
    top = std::max(top - AnimationStep, int{w.top});
    bottom = std::min(bottom + AnimationStep, int{w.bottom});
  }
}

}  // namespace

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

  GrowWindow(*w);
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
  const int top = w->top, left = w->left, bottom = w->bottom, right = w->right;
  // Each frame shows only until the saved screen is copied back at the end of its pass.
  int ran = 0;
  do {
    DrawAnimationFrame(*w, w->top, w->left, w->bottom, w->right, true);
    if (w->right > w->left + AnimationStep + 1) {
      ran = 1;
      w->right = static_cast<int16_t>(w->right - AnimationStep);
      if (w->right > w->left + AnimationStep + 1) {
        w->left = static_cast<int16_t>(w->left + AnimationStep);
      }
    }
    if (w->bottom > w->top + AnimationStep) {
      ran = 1;
      w->bottom = static_cast<int16_t>(w->bottom - AnimationStep);
      if (w->bottom > w->top + AnimationStep) w->top = static_cast<int16_t>(w->top + AnimationStep);
    }
    RestoreRect(top, left, bottom, right, w->saved);
  } while (w->right > w->left + AnimationStep + 1 || w->bottom > w->top + AnimationStep);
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
