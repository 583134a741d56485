// Shadows of pop-ups: a one-row strip above or below and a two-column strip beside the pop-up's
// rectangle, drawn over the screen and taken away again when the pop-up closes. One global setting
// says where shadows fall and how they look. Pop-ups reach the shadow code only through the
// DecorationHooks table, which does nothing until SetShadow is first called.
#pragma once

#include <cstdint>

#include "tui/screen/rectangles.h"

// Where a shadow falls.
using ShadowPosition = int16_t;
inline constexpr ShadowPosition SHADOW_NONE = 0;
inline constexpr ShadowPosition SHADOW_BELOW_RIGHT = 1;
inline constexpr ShadowPosition SHADOW_BELOW = 2;
inline constexpr ShadowPosition SHADOW_BELOW_LEFT = 3;
inline constexpr ShadowPosition SHADOW_LEFT = 4;
inline constexpr ShadowPosition SHADOW_ABOVE_LEFT = 5;
inline constexpr ShadowPosition SHADOW_ABOVE = 6;
inline constexpr ShadowPosition SHADOW_ABOVE_RIGHT = 7;
inline constexpr ShadowPosition SHADOW_RIGHT = 8;

// WindowShadow states.
inline constexpr int16_t SHADOW_EMPTY = 0;      // holds nothing
inline constexpr int16_t SHADOW_SHOWN = 1;      // strips drawn, the cells under them saved
inline constexpr int16_t SHADOW_READY = 2;      // buffers held, nothing drawn
inline constexpr int16_t SHADOW_OFFSCREEN = 3;  // off the screen: buffers held, never drawn
inline constexpr int16_t SHADOW_OFFSCREEN_TOGGLED = 4;

// Results of creating a shadow.
inline constexpr int SHADOW_CREATED = 0;
inline constexpr int SHADOW_NO_MEMORY = -1;
inline constexpr int SHADOW_OFF_SCREEN = -2;
inline constexpr int SHADOW_SWITCHED_OFF = -3;
inline constexpr int SHADOW_TOO_SMALL = -4;

// One per shadowed pop-up, allocated zero-filled (ToolkitAlloc) by its owner and freed by
// RemoveShadow or DiscardShadow.
struct WindowShadow {
  int16_t top, left, height, width;  // the pop-up's rectangle
  int16_t position;                  // the settings at creation; position 0: holds nothing
  int16_t character;
  int16_t fg, bg;
  int16_t stripRow, stripLeft, stripRight;  // the one-row strip
  CellBuffer* stripSaved;
  int16_t sideLeft, sideRight, sideTop, sideBottom;  // the two-column strip
  CellBuffer* sideSaved;
  int16_t state;
};

// The shadow that pop-ups opened from now on get.
struct ShadowSettings {
  int16_t position = SHADOW_NONE;
  int16_t character = 0;  // 0: the cells keep their characters and only get the shadow colours
  int16_t fg = 0, bg = 0;
};
extern ShadowSettings ShadowSetting;

// 0 table empty, 1 default operations installed, 2 shadow operations installed.
extern int16_t ShadowHookState;

struct DecorationHookTable {
  void (*hide)(WindowShadow*);     // takes a shown shadow off the screen (a toggle)
  void (*release)(WindowShadow*);  // frees the strip buffers, marks the record empty
  int (*place)(WindowShadow*);     // computes the strips, tests that they are on the screen
  int (*create)(WindowShadow*);    // allocates, places and draws the shadow
};
extern DecorationHookTable DecorationHooks;

// The default operations: nothing, nothing, 0, 0.
void NoDecorationHide(WindowShadow* shadow);
void NoDecorationRelease(WindowShadow* shadow);
int NoDecorationPlace(WindowShadow* shadow);
int NoDecorationCreate(WindowShadow* shadow);

// The shadow operations.
void ShadowHide(WindowShadow* shadow);
void ShadowRelease(WindowShadow* shadow);
int ShadowPlace(WindowShadow* shadow);
int ShadowCreate(WindowShadow* shadow);

// Installs the default operations once (hook state 0 → 1). Every pop-up calls it before it
// looks at the position setting.
void InstallDefaultDecorationHooks();

// Installs the shadow operations on the first call and stores the settings; shadows already
// drawn keep their own copies.
void SetShadow(int position, int fg, int bg, int character);

// Null does nothing. Stores the rectangle and calls the create slot: SHADOW_CREATED or one of
// the failures above (callers may ignore it).
int CreateShadow(int top, int left, int height, int width, WindowShadow* shadow);
// Takes the shadow off the screen, frees its buffers and the record. Null does nothing.
void RemoveShadow(WindowShadow* shadow);
// Frees the buffers and the record without touching the screen. Null does nothing.
void DiscardShadow(WindowShadow* shadow);

// What a pop-up does after drawing itself: a new shadow for its rectangle when shadows are on,
// or null (shadows off, or no memory for the record).
WindowShadow* OpenShadow(int top, int left, int height, int width);
