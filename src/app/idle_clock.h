// The idle task: the PC's time and date on the title row while the program waits for the user.
// Every key wait and key poll runs it, so the clock stands still during transactions and pauses.
#pragma once

// The minute last drawn; 0 at program load.
extern int LastClockMinute;
// 1 while the idle task runs.
extern int IdleBusy;

void IdleTask();
// Redraws the time (column 70) and the date (column 0) on row 0 in TitleColors when the minute
// has changed, keeping the cursor where it was.
void UpdateClockLine();
