/*
 * Draws and removes pop-up shadows by saving the screen cells under one or two strips, shading
 * them, and later writing the saved cells back. SetShadow stores the look and switches the hook
 * table to the shadow operations; OpenShadow then allocates a record, and CreateShadow fills in
 * its rectangle and runs the create slot, which allocates buffers, places the strips and draws.
 * RemoveShadow undoes this through the hide and release slots. The record's state decides what may
 * happen next: only a ready shadow is drawn, only a shown one is restored.
 */
#include "tui/screen/shadow.h"

#include "tui/screen/allocation.h"
#include "tui/screen/video.h"

ShadowSettings ShadowSetting;
int16_t ShadowHookState = 0;
// Filled with the default operations from the start, so that a call made before the default
// installation does nothing rather than call through a null slot.
DecorationHookTable DecorationHooks = {NoDecorationHide, NoDecorationRelease, NoDecorationPlace,
                                       NoDecorationCreate};

namespace {

// Where a position's strips lie, relative to a rectangle with top t, left l, height h, width w.
struct ShadowShape {
  int stripRow;             // +1: the row below (t + h), −1: the row above (t − 1), 0: no strip
  int stripLeft;            // first column l + stripLeft
  int stripRight;           // last column l + w + stripRight
  int side;                 // +1: columns l + w, l + w + 1; −1: columns l − 2, l − 1; 0: none
  int sideTop;              // first row t + sideTop
  int sideBottom;           // last row t + h + sideBottom
  int minHeight, minWidth;  // the smallest rectangle
};

// Indexed by position − 1, so the order must follow the SHADOW_ constants. A rectangle with t 5, l
// 10, h 4, w 20 at position 1 gets strip row 9, columns 12–31, and side columns 30–31, rows 6–8:
// the strip takes the corner and the pieces never overlap. The minimum sizes keep each piece at
// one row or column at least; at position 2 a width of 5 leaves a strip of one cell.
constexpr ShadowShape kShapes[8] = {
    {+1, 2, 1, +1, 1, -1, 2, 2},    // 1 below and right
    {+1, 2, -3, 0, 0, 0, 1, 5},     // 2 below
    {+1, -2, -3, -1, 1, -1, 2, 2},  // 3 below and left
    {0, 0, 0, -1, 1, -2, 3, 1},     // 4 left
    {-1, -2, -3, -1, 0, -2, 2, 2},  // 5 above and left
    {-1, 2, -3, 0, 0, 0, 1, 5},     // 6 above
    {-1, 2, 1, +1, 0, -2, 2, 2},    // 7 above and right
    {0, 0, 0, +1, 1, -2, 3, 1},     // 8 right
};

// Null for 0 or a value outside 1–8; callers must test before using the shape.
const ShadowShape* ShapeOf(int position) {
  return position >= 1 && position <= 8 ? &kShapes[position - 1] : nullptr;
}

// The cell counts must match the bounds ShadowPlace computes, or SaveRect would overrun the
// buffers. At position 1, width 20 gives 20 + 1 − 2 + 1 = 20 strip cells and height 4 gives 2 × (4
// − 1 − 1 + 1) = 6 side cells.
int StripCells(const ShadowShape& s, int width) { return width + s.stripRight - s.stripLeft + 1; }
int SideCells(const ShadowShape& s, int height) {
  return 2 * (height + s.sideBottom - s.sideTop + 1);
}

CellBuffer* NewCells(int cells) {
  return static_cast<CellBuffer*>(ToolkitAlloc(static_cast<size_t>(cells) * 2));
}

void Shade(int top, int left, int bottom, int right, const WindowShadow& s) {
  // Character 0 recolours the cells in place; any other character replaces their contents and
  // leaves the cursor on the last cell shaded.
  if (s.character == 0) {
    FillAttr(top, left, bottom, right, s.fg, s.bg);
    return;
  }
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      SetCursor(row, col);
      PutCharAttr(static_cast<uint8_t>(s.character), s.fg, s.bg);
    }
  }
}

// Saves the cells under the strips and shades them; only from the ready state.
void DrawShadow(WindowShadow* s) {
  // Drawing an already shown shadow would save the shaded cells over the original ones, and the
  // screen could no longer be restored.
  if (s->state != SHADOW_READY) return;
  const ShadowShape* shape = ShapeOf(s->position);
  if (!shape) return;
  if (shape->stripRow != 0) {
    SaveRect(s->stripRow, s->stripLeft, s->stripRow, s->stripRight, s->stripSaved);
  }
  if (shape->side != 0)
    SaveRect(s->sideTop, s->sideLeft, s->sideBottom, s->sideRight, s->sideSaved);
  if (shape->stripRow != 0) Shade(s->stripRow, s->stripLeft, s->stripRow, s->stripRight, *s);
  if (shape->side != 0) Shade(s->sideTop, s->sideLeft, s->sideBottom, s->sideRight, *s);
  s->state = SHADOW_SHOWN;
}

// Needs a shown shadow, since only then do the buffers hold screen cells; the caller changes the
// state.
void UndrawShadow(WindowShadow* s) {
  const ShadowShape* shape = ShapeOf(s->position);
  if (!shape) return;
  if (shape->stripRow != 0) {
    RestoreRect(s->stripRow, s->stripLeft, s->stripRow, s->stripRight, s->stripSaved);
  }
  if (shape->side != 0) {
    RestoreRect(s->sideTop, s->sideLeft, s->sideBottom, s->sideRight, s->sideSaved);
  }
}

}  // namespace

void NoDecorationHide(WindowShadow*) {}
void NoDecorationRelease(WindowShadow*) {}
int NoDecorationPlace(WindowShadow*) { return 0; }
// 0 equals SHADOW_CREATED, so with the default table CreateShadow reports success though nothing
// is drawn.
int NoDecorationCreate(WindowShadow*) { return 0; }

// A toggle: a second call on a ready shadow saves the cells afresh and draws it again. Off-screen
// shadows only switch between their two states, and an empty record stays as it is.
void ShadowHide(WindowShadow* s) {
  switch (s->state) {
    case SHADOW_SHOWN:
      UndrawShadow(s);
      s->state = SHADOW_READY;
      break;
    case SHADOW_READY:
      DrawShadow(s);
      break;
    case SHADOW_OFFSCREEN:
      s->state = SHADOW_OFFSCREEN_TOGGLED;
      break;
    case SHADOW_OFFSCREEN_TOGGLED:
      s->state = SHADOW_OFFSCREEN;
      break;
    default:
      break;
  }
}

void ShadowRelease(WindowShadow* s) {
  // Position 0 means no buffers are held, which makes a second release harmless.
  if (s->position == SHADOW_NONE) return;
  ToolkitFree(s->stripSaved);
  ToolkitFree(s->sideSaved);
  s->stripSaved = nullptr;
  s->sideSaved = nullptr;
  s->position = SHADOW_NONE;
  s->state = SHADOW_EMPTY;
}

// Computes the bounds from the record's rectangle and rejects the whole shadow if either piece
// leaves the screen. Top 20 with height 5 at position 1 puts the strip on row 25, past the last
// row, so nothing is drawn, not even the side.
int ShadowPlace(WindowShadow* s) {
  const ShadowShape* shape = ShapeOf(s->position);
  bool off = shape == nullptr;
  if (shape) {
    const int t = s->top, l = s->left, h = s->height, w = s->width;
    if (shape->stripRow != 0) {
      s->stripRow = static_cast<int16_t>(shape->stripRow > 0 ? t + h : t - 1);
      s->stripLeft = static_cast<int16_t>(l + shape->stripLeft);
      s->stripRight = static_cast<int16_t>(l + w + shape->stripRight);
      off |= s->stripRow < 0 || s->stripRow > LastRow;
    }
    if (shape->side != 0) {
      s->sideLeft = static_cast<int16_t>(shape->side > 0 ? l + w : l - 2);
      s->sideRight = static_cast<int16_t>(s->sideLeft + 1);
      s->sideTop = static_cast<int16_t>(t + shape->sideTop);
      s->sideBottom = static_cast<int16_t>(t + h + shape->sideBottom);
      // The outer column leaves the screen first: a right side at columns 78–79 fits, one at 79–80
      // does not.
      const int outer = shape->side > 0 ? s->sideRight : s->sideLeft;
      off |= outer < 0 || outer > LastColumn;
    }
  }
  if (!off) return SHADOW_CREATED;
  s->state = SHADOW_OFFSCREEN;
  return SHADOW_OFF_SCREEN;
}

int ShadowCreate(WindowShadow* s) {
  if (ShadowSetting.position == SHADOW_NONE) {
    s->position = SHADOW_NONE;
    return SHADOW_SWITCHED_OFF;
  }
  const ShadowShape* shape = ShapeOf(ShadowSetting.position);
  // The record's position is not set yet, so a zero-filled record that fails here or for lack of
  // memory still counts as holding nothing when released.
  if (shape && (s->height < shape->minHeight || s->width < shape->minWidth)) {
    s->state = SHADOW_EMPTY;
    return SHADOW_TOO_SMALL;
  }
  CellBuffer* strip = nullptr;
  CellBuffer* side = nullptr;
  if (shape && shape->stripRow != 0) strip = NewCells(StripCells(*shape, s->width));
  if (shape && shape->side != 0) side = NewCells(SideCells(*shape, s->height));
  if (shape && ((shape->stripRow != 0 && !strip) || (shape->side != 0 && !side))) {
    ToolkitFree(strip);
    ToolkitFree(side);
    s->state = SHADOW_EMPTY;
    return SHADOW_NO_MEMORY;
  }
  s->stripSaved = strip;
  s->sideSaved = side;
  s->position = ShadowSetting.position;
  s->character = ShadowSetting.character;
  s->fg = ShadowSetting.fg;
  s->bg = ShadowSetting.bg;
  // Must precede the place call, which may change the state to off-screen; DrawShadow accepts only
  // ready.
  s->state = SHADOW_READY;
  const int placed = DecorationHooks.place(s);
  if (placed != SHADOW_CREATED) return placed;
  DrawShadow(s);
  return SHADOW_CREATED;
}

void InstallDefaultDecorationHooks() {
  // Once SetShadow has raised the state to 2, this test keeps later pop-ups from putting the empty
  // operations back.
  if (ShadowHookState != 0) return;
  DecorationHooks = {NoDecorationHide, NoDecorationRelease, NoDecorationPlace, NoDecorationCreate};
  ShadowHookState = 1;
}

void SetShadow(int position, int fg, int bg, int character) {
  InstallDefaultDecorationHooks();
  if (ShadowHookState == 1) {
    DecorationHooks = {ShadowHide, ShadowRelease, ShadowPlace, ShadowCreate};
    ShadowHookState = 2;
  }
  ShadowSetting.position = static_cast<int16_t>(position);
  ShadowSetting.fg = static_cast<int16_t>(fg);
  ShadowSetting.bg = static_cast<int16_t>(bg);
  ShadowSetting.character = static_cast<int16_t>(character);
}

int CreateShadow(int top, int left, int height, int width, WindowShadow* shadow) {
  if (!shadow) return SHADOW_NO_MEMORY;
  shadow->top = static_cast<int16_t>(top);
  shadow->left = static_cast<int16_t>(left);
  shadow->height = static_cast<int16_t>(height);
  shadow->width = static_cast<int16_t>(width);
  return DecorationHooks.create(shadow);
}

void RemoveShadow(WindowShadow* shadow) {
  if (!shadow) return;
  // Hide comes first because it restores the screen from the buffers that release frees.
  DecorationHooks.hide(shadow);
  DecorationHooks.release(shadow);
  ToolkitFree(shadow);
}

void DiscardShadow(WindowShadow* shadow) {
  if (!shadow) return;
  DecorationHooks.release(shadow);
  ToolkitFree(shadow);
}

WindowShadow* OpenShadow(int top, int left, int height, int width) {
  InstallDefaultDecorationHooks();
  if (ShadowSetting.position == SHADOW_NONE) return nullptr;
  auto* shadow = static_cast<WindowShadow*>(ToolkitAlloc(sizeof(WindowShadow)));
  // The result is ignored: even when no shadow could be made, the caller gets a record that it
  // must still remove or discard.
  if (shadow) CreateShadow(top, left, height, width, shadow);
  return shadow;
}
