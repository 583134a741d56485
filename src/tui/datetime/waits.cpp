/*
 * Waits by polling the DOS clock until enough time has passed or, if wanted, a key is there.
 * WaitFor and WaitForOrKey share Wait, which measures with ElapsedTime; that works modulo one day,
 * so a wait may run past midnight.
 */
#include "tui/datetime/waits.h"

#include "pc/safe_point.h"
#include "tui/datetime/calendar.h"
#include "tui/screen/keyboard.h"

namespace {

double Seconds(const ClockTime& t) {
  return t.hours * 3600 + t.minutes * 60 + t.seconds + t.hundredths / 100.0;
}

int Hundredths(const ClockTime& t) {
  return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

ClockTime TimeNow() {
  ClockTime t;
  ReadTime(&t.hours, &t.minutes, &t.seconds, &t.hundredths);
  return t;
}

// One component of a subtraction with borrows: the difference kept in 0 to modulus − 1.
int SubtractWithBorrow(int end, int start, int modulus, int* borrow) {
  int d = end - start - *borrow;
  *borrow = 0;
  // With values in range one borrow is enough, even for 0 - 59 - 1 = -60, which becomes 0.
  while (d < 0) {
    d += modulus;
    ++*borrow;
  }
  return d;
}

int Wait(int hours, int minutes, int seconds, int hundredths, bool orKey) {
  // The checks come before BeginClockWait, so an early return leaves no clock wait open.
  if (hours < 0 || hours > 23) return WAIT_BAD_HOURS;
  if (minutes < 0 || minutes > 59) return WAIT_BAD_MINUTES;
  if (seconds < 0 || seconds > 59) return WAIT_BAD_SECONDS;
  if (hundredths < 0 || hundredths > 99) return WAIT_BAD_HUNDREDTHS;
  // The PC is told what time the wait is for, so that its idle polls do not sleep past it (nor at
  // all before it knows).
  pc::BeginClockWait();
  const ClockTime start = TimeNow();
  const ClockTime length{hours, minutes, seconds, hundredths};
  constexpr int kHundredthsPerDay = 24 * 60 * 60 * 100;
  // The end is given in milliseconds of the day: 23:59:59.50 plus 2 s wraps to 1500.
  pc::ClockWaitUntil(
      static_cast<uint32_t>((Hundredths(start) + Hundredths(length)) % kHundredthsPerDay) * 10);
  const double target = Seconds(length);
  // The condition does all the work. The keyboard is polled only when a key may end the wait.
  while (!(orKey && KeyAvailable()) && ElapsedTime(start, TimeNow(), nullptr) < target) {
  }
  pc::EndClockWait();
  return WAIT_DONE;
}

}  // namespace

// The borrow left after the hours is dropped, which carries the result over midnight: from
// 23:59:59.50 to 00:00:01.00 is 1.5 s. A span of a full day therefore counts as 0.
double ElapsedTime(const ClockTime& start, const ClockTime& end, ClockTime* difference) {
  int borrow = 0;
  ClockTime d;
  d.hundredths = SubtractWithBorrow(end.hundredths, start.hundredths, 100, &borrow);
  d.seconds = SubtractWithBorrow(end.seconds, start.seconds, 60, &borrow);
  d.minutes = SubtractWithBorrow(end.minutes, start.minutes, 60, &borrow);
  d.hours = SubtractWithBorrow(end.hours, start.hours, 24, &borrow);
  if (difference) *difference = d;
  return Seconds(d);
}

int WaitFor(int hours, int minutes, int seconds, int hundredths) {
  return Wait(hours, minutes, seconds, hundredths, false);
}

int WaitForOrKey(int hours, int minutes, int seconds, int hundredths) {
  return Wait(hours, minutes, seconds, hundredths, true);
}
