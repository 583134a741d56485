// The line that --version prints: the program, the version and the source revision it was
// built from.
#pragma once

#include <string>

// "kvtctl 1.52 (revision 0a07094c1f2e)\n"
std::string VersionLine(const char* program);
