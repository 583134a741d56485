// Elapsed time and busy waits on the DOS clock. A wait is a loop of time reads (and key checks),
// each a safe point that idles on the host, so waiting costs no host CPU.
#pragma once

struct ClockTime {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// end − start in seconds; an end before the start counts from the start on the day before (the
// wait went past midnight). The difference is also given by components when difference is set.
double ElapsedTime(const ClockTime& start, const ClockTime& end, ClockTime* difference);

// Results of the waits.
inline constexpr int WAIT_DONE = 0;
inline constexpr int WAIT_BAD_HOURS = -1;
inline constexpr int WAIT_BAD_MINUTES = -2;
inline constexpr int WAIT_BAD_SECONDS = -3;
inline constexpr int WAIT_BAD_HUNDREDTHS = -4;

// Waits for hours 0–23, minutes 0–59, seconds 0–59 and hundredths 0–99; an argument out of
// range gives its code (tested in that order) without waiting.
int WaitFor(int hours, int minutes, int seconds, int hundredths);
// As WaitFor, but also done as soon as a key is waiting; the key is left in the buffer.
int WaitForOrKey(int hours, int minutes, int seconds, int hundredths);
