// The mouse pointer through the mouse driver (interrupt 33h), and guards that bring it to a
// known state.
#pragma once

// 1 when the driver answered its reset at start-up.
extern int MousePresent;
// Mirror of the driver's pointer visibility: −1 hidden, 0 shown.
extern int PointerLevel;

// −1 when a mouse is present; 0 when there is no driver (vector 33h's offset low byte is 0).
int MouseReset();
void HidePointer();
void ShowPointer();
void ShowPointerIfHidden();
// The pointer hidden or shown around drawing, when there is a mouse at all.
void HidePointerWhenPresent();
void ShowPointerWhenPresent();
void HidePointerIfShown();
