// The mouse driver behind interrupt 33h (functions 0-4): a pointer in driver units of 8 per
// character cell (0-639, 0-199), two buttons, and the driver's show/hide counter.
#pragma once

namespace pc {

// Driver units a character cell is wide and high.
inline constexpr int MOUSE_UNITS_PER_CELL = 8;

struct MouseDriverState {
  int counter = -1;  // the pointer shows while it is 0
  int x = 0, y = 0;
  int buttons = 0;   // bit 0 left, bit 1 right
  int unreportedPresses = 0;  // buttons pressed since the last position read
  int reportedX = -1, reportedY = -1;  // where the last position read found the pointer
};

const MouseDriverState& MouseDriver();
// The host moved the pointer or changed its buttons (driver units).
void MouseHostInput(int x, int y, int buttons);
void ResetMouseDriver();
bool MousePointerShown();

}  // namespace pc
