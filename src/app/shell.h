// The shell: the title bar and the menu bar for ever, and the two commands of the shell itself.
#pragma once

// The maker's notice line of the About box (21 characters).
extern const char MAKER_NOTICE[];

[[noreturn]] void RunShell();
void ShowAbout();
void ExitProgram();
