#include "command_line/switches.h"

int MonochromeSwitch = 0;
int SerialNumberSwitch = 0;
int SecondPortSwitch = 0;

namespace {

// The character at index of the argument, or 0 when the argument or the character is missing.
char CharOf(int argc, const char* const* argv, int argument, int index) {
  if (argument >= argc || !argv[argument]) return 0;
  const char* a = argv[argument];
  for (int i = 0; i < index; ++i) {
    if (!a[i]) return 0;
  }
  return a[index];
}

}  // namespace

void EvaluateSwitches(int argc, const char* const* argv) {
  const char first = CharOf(argc, argv, 1, 0);
  const char second = CharOf(argc, argv, 1, 1);
  const char other = CharOf(argc, argv, 2, 0);
  MonochromeSwitch = (first == 'm' || first == 'M') ? 1 : 0;
  SerialNumberSwitch = (first == 's' || first == 'S' || other == 's' || other == 'S') ? 1 : 0;
  SecondPortSwitch = (first == '2' || second == '2') ? 1 : 0;
}

void EvaluateNoColor(const char* value) {
  if (value && *value) MonochromeSwitch = 1;
}
