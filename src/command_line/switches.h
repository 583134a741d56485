// The program's command-line switches. Only the first one or two arguments are looked at, and only
// single characters of them; anything else on the command line has no effect.
#pragma once

// First character of the first argument "m" or "M": the monochrome colour scheme.
extern int MonochromeSwitch;
// First character of the first or the second argument "s" or "S": the serial number is editable.
extern int SerialNumberSwitch;
// First or second character of the first argument "2": the link uses COM2.
extern int SecondPortSwitch;

// argv[0] is the program's name, as main receives it.
void EvaluateSwitches(int argc, const char* const* argv);

// The NO_COLOR convention of terminal programs: set and not empty (any text, "0" too), it sets
// the MonochromeSwitch, as the switch m does. value is the variable's, null when it is unset.
void EvaluateNoColor(const char* value);
