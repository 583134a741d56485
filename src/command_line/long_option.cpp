#include "command_line/long_option.h"

LongOptionWord SplitLongOption(const std::string& word) {
  LongOptionWord w;
  w.name = word;
  const size_t equals = word.find('=');
  if (word.rfind("--", 0) == 0 && equals != std::string::npos) {
    w.name = word.substr(0, equals);
    w.value = word.substr(equals + 1);
    w.hasValue = true;
  }
  return w;
}
