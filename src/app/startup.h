// The program's entry: the switches, the start-up sequence and the shell.
#pragma once

int RunProgram(int argc, char** argv);
