// Folder app/: the program itself, on top of every other folder: main, the start-up sequence and
// shutdown, the shell and its menu table, the idle clock line, the critical-error hook. It alone
// knows every command (the menu table), and it installs what the folders below call back: the
// idle task, the redraw the file commands ask for, and the link's reporter (link_notice.h: the
// notice window, the tone, the 3 s wait and the port's trouble on the bottom rows).
//
// The program's entry: the start-up sequence and the shell.
#pragma once

// The title bar, written on row 0 from column 0 (75 characters).
extern const char TitleText[];

// The start-up sequence on a machine that is already running: switches, screen, cursor, mouse,
// defaults, colours, the critical-error hook and the rest of the order as far as it exists; with
// --live or KVT_LIVE (live_option.h) at the end the live overview.
void StartUp(int argc, const char* const* argv);

// Writes the title bar (the shell's first drawing).
void DrawTitleBar();

// The end of the program after Exit Program: hooks and the serial port given back, the underline
// cursor, the screen cleared, exit code 0.
[[noreturn]] void ShutDown();

// main: -h or --help and --version (printed before the screen is taken), a --live or KVT_LIVE
// value that cannot be used (exit status 2), the machine, start-up, then the shell. Returns only
// on an error that keeps the program from starting.
int RunProgram(int argc, char** argv);
