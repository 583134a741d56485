// The program's handler for DOS's critical-error interrupt (24h): a disk error fails the file
// request at once with 0x80 plus the error code, so that the file commands can report it; any
// other critical error goes to the handler that was installed before.
#pragma once

void CriticalErrorHook();
void InstallCriticalErrorHook();
void RestoreCriticalErrorHook();
