// The live overview's switch: --live or --live=SECONDS anywhere on the command line, or the
// environment's KVT_LIVE=SECONDS (set and not empty); the command line goes first, and of several
// --live the last counts. Off unless given. The one-letter switches are looked for in the other
// arguments, as if the --live ones were not there.
#pragma once

#include <string>
#include <vector>

inline constexpr int LIVE_DEFAULT_SECONDS = 10;
inline constexpr int LIVE_MIN_SECONDS = 3;
inline constexpr int LIVE_MAX_SECONDS = 3600;

struct LiveOption {
  int seconds = 0;                // the period of the live reads; 0: off
  std::string error;              // why the value given cannot be used (seconds is then 0)
  std::vector<const char*> args;  // argv without the --live arguments, argv[0] first
};

// argv as main receives it; environment: KVT_LIVE's value, null when it is unset.
LiveOption ReadLiveOption(int argc, const char* const* argv, const char* environment);
