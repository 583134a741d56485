#include "app/live_option.h"

#include <cstring>

namespace {

constexpr char kSwitch[] = "--live";

// The seconds of a value: whole, in decimal digits alone, within the limits; 0 otherwise.
int SecondsOf(const char* value) {
  int seconds = 0;
  if (!*value) return 0;
  for (const char* c = value; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    seconds = seconds * 10 + (*c - '0');
    if (seconds > LIVE_MAX_SECONDS) return 0;
  }
  return seconds >= LIVE_MIN_SECONDS ? seconds : 0;
}

// Reads the value as where names it (--live=2, KVT_LIVE=x); false with the error when it is not
// a period.
bool TakeValue(const std::string& where, const char* value, LiveOption* option) {
  option->seconds = SecondsOf(value);
  if (option->seconds > 0) {
    option->error.clear();
    return true;
  }
  option->error = where + ": the live overview reads every SECONDS, a whole number from " +
                  std::to_string(LIVE_MIN_SECONDS) + " to " + std::to_string(LIVE_MAX_SECONDS);
  return false;
}

}  // namespace

LiveOption ReadLiveOption(int argc, const char* const* argv, const char* environment) {
  LiveOption option;
  bool given = false;
  const size_t n = std::strlen(kSwitch);
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (i == 0 || !a || std::strncmp(a, kSwitch, n) != 0 || (a[n] != '\0' && a[n] != '=')) {
      option.args.push_back(a);
      continue;
    }
    given = true;
    if (a[n] == '\0') {
      option.seconds = LIVE_DEFAULT_SECONDS;
      option.error.clear();
    } else {
      TakeValue(a, a + n + 1, &option);
    }
  }
  if (!given && environment && *environment) {
    TakeValue(std::string("KVT_LIVE=") + environment, environment, &option);
  }
  return option;
}
