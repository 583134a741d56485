#pragma once
// The programs of the package find each other in the directory of their own executable, the
// build tree's or the installed one, never by a path built in.
#include <string>

// The program NAME in the directory of this process's executable, when it is there and may be
// run; empty otherwise.
std::string ProgramBeside(const std::string& name);

// main's argv, kept for a program that hands its command line on (kvtctl serve).
void KeepProgramArguments(char** argv);
char** KeptProgramArguments();
