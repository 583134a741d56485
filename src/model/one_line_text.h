// A text from outside the program (a path the user typed, a monitor's text, a system's message)
// made safe to stand in a line of a message on a terminal, a log or a mail: one line, and no byte
// that a terminal would take as a command.
#pragma once

#include <string>
#include <string_view>

// text with every control character escaped: \n, \r and \t by those names, the other C0 controls,
// DEL, the C1 controls (U+0080–U+009F) and the bytes that are no UTF-8 as \xHH (two lowercase hex
// digits a byte: ESC is \x1b), and the backslash itself as \\, so that an escape reads back as
// what it stands for. Printable UTF-8 stays as it is.
std::string OneLineText(std::string_view text);
