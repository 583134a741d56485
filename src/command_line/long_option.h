// Folder command_line/: the helpers that read the programs' command lines (kvt's switches,
// kvt-sim's and kvtctl's long options), for app/, screens/, sim/ and ctl/.
//
// One word of a command line in the long form: "--name" or "--name=value". kvt-sim's and
// kvtctl's options are read with it.
#pragma once

#include <string>

struct LongOptionWord {
  std::string name, value;
  bool hasValue = false;  // the word carried "=" and a value (maybe empty) after it
};

// A word that starts with "--" and holds "=" is cut there; any other word is all name.
LongOptionWord SplitLongOption(const std::string& word);
