// kvtctl's exit codes.
#pragma once

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_DIFFERENCES = 1;  // diff found some, send --verify read some back
inline constexpr int EXIT_USAGE = 2;        // the command line (or the answer it needs) is wrong
inline constexpr int EXIT_LINK = 3;         // time-out, CRC, response: the monitor gave no answer
inline constexpr int EXIT_FILE = 4;         // a file cannot be read or written
