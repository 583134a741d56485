#include "pc/safe_point.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <vector>

#include "pc/clock.h"
#include "pc/host/front_end.h"
#include "pc/host/pic.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace pc {

short SafePointClient::PollEvents() const { return POLLIN; }
int64_t SafePointClient::MsUntilDue(uint64_t) const { return -1; }

namespace {

// Never destroyed: devices held in other globals remove themselves while the process exits.
std::vector<SafePointClient*>& Clients() {
  static auto* clients = new std::vector<SafePointClient*>;
  return *clients;
}

int gDepth = 0;
uint64_t gActivity = 0;
uint64_t gClientArrivals = 0;  // safe points at which a client took something in
uint64_t gActivitySeenByIdle = ~0ULL;
int gIdleStreak = 0;
uint32_t gLastTicks = 0;
// The clients' descriptors were last polled at this NowMs(); the host clock polls them at most
// once a millisecond besides the waits, which poll them anyway.
uint64_t gLastPollMs = 0;
bool gPolledBefore = false;
bool gPolledByWait = false;  // the wait just made polled them: the safe point after it need not
// The program's wait on the clock: idle polls sleep not at all, or not past its end.
bool gClockWait = false;
bool gClockWaitEndKnown = false;
uint64_t gClockWaitEndMs = 0;  // NowMs() at which the clock reads what the wait is for
// Past its end, the wait's next time read ends it; a wait that still polls after this (the clock
// was set back) idles again, until the next tick.
constexpr uint64_t kClockWaitOverrunMs = 20;
// What the program watches of the time while it idles. The tick count (a tick poll), or the time
// of day read again before the program said what it waits for: polls sleep no longer than to the
// next tick, until the program does something. A time read not yet told about: the program's
// turn first (the poll after it does not sleep). What the time shown next changes at (the clock on
// the screen): polls sleep no longer than to it.
bool gTicksWatched = false;
bool gTimeReadPending = false;
uint64_t gTimeReadActivity = 0;  // gActivity when that read was made
bool gTimeShownKnown = false;
uint64_t gTimeShownUntilMs = 0;  // NowMs() at which the time shown changes
bool gWakeKnown = false;
uint64_t gWakeAtMs = 0;  // NowMs() at which the program has something to do
// With nothing due at all, an idle poll still wakes this often (the host's clock may be set).
constexpr int64_t kLongestIdleSleepMs = 60000;

// PIT_CLOCK_HZ / 65536 ticks a second: the tick count at a millisecond of the day.
constexpr uint64_t kTickNumerator = PIT_CLOCK_HZ, kTickDenominator = 65536 * 1000;
uint64_t TicksAt(uint64_t msOfDay) { return msOfDay * kTickNumerator / kTickDenominator; }

void UpdateBiosTicks() {
  const uint32_t ticks = static_cast<uint32_t>(TicksAt(MsOfDay(Now())));
  if (ticks < gLastTicks) PokeByte8(BIOS_DATA_SEGMENT, BDA_MIDNIGHT_FLAG, 1);
  gLastTicks = ticks;
  PokeDword(BIOS_DATA_SEGMENT, BDA_TIMER_TICKS, ticks);
}

// Milliseconds until the tick count next changes (at least 1).
int64_t MsUntilNextTick() {
  const uint64_t msOfDay = MsOfDay(Now());
  const uint64_t next =
      ((TicksAt(msOfDay) + 1) * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
  return static_cast<int64_t>(next - msOfDay);
}

// Polls the clients' descriptors for timeoutMs (0: only looks) together with the terminal's (fd,
// or −1), and tells each client what its descriptor reported. The terminal's poll events, or 0.
short PollDescriptors(int terminalFd, int64_t timeoutMs) {
  // Kept from poll to poll: a safe point allocates nothing.
  static std::vector<pollfd> fds;
  static std::vector<SafePointClient*> polled;
  fds.clear();
  polled.clear();
  if (terminalFd >= 0) fds.push_back({terminalFd, POLLIN, 0});
  for (SafePointClient* c : Clients()) {
    if (c->PollFd() < 0) continue;
    fds.push_back({c->PollFd(), c->PollEvents(), 0});
    polled.push_back(c);
  }
  gPolledBefore = true;
  if (fds.empty() && timeoutMs <= 0) {
    gLastPollMs = NowMs();
    return 0;
  }
  // EINTR (a signal) just ends the wait; the next safe point checks for termination.
  const int r = poll(fds.data(), fds.size(), static_cast<int>(timeoutMs));
  gLastPollMs = NowMs();  // as the poll ended: what it saw is that fresh
  const size_t first = terminalFd >= 0 ? 1 : 0;
  for (size_t i = 0; i < polled.size(); ++i) polled[i]->Polled(r > 0 ? fds[first + i].revents : 0);
  return r > 0 && terminalFd >= 0 ? fds[0].revents : 0;
}

// The work of a safe point, without moving the virtual clock. True when anything arrived.
bool DoWork(bool idle) {
  if (gDepth > 0) return false;
  ++gDepth;
  CheckTermination();
  UpdateBiosTicks();
  bool happened = false;
  const uint64_t now = NowMs();
  if (FrontEnd* fe = CurrentFrontEnd()) happened |= fe->PollInput(now);
  happened |= FeedKeyboardRing();
  // A client reads its descriptor only when a poll said there is something (no read that finds
  // nothing): the wait just made polled it, or a look is made now.
  if (!gPolledByWait && (OnVirtualClock() || !gPolledBefore || now != gLastPollMs)) {
    PollDescriptors(-1, 0);
  }
  gPolledByWait = false;
  // By index: a client may remove itself (or another) while it is served.
  const std::vector<SafePointClient*>& clients = Clients();
  bool arrived = false;
  for (size_t i = 0; i < clients.size(); ++i) arrived |= clients[i]->Service(now);
  if (arrived) ++gClientArrivals;
  happened |= arrived;
  DeliverInterrupts();
  if (FrontEnd* fe = CurrentFrontEnd()) fe->Present(idle);
  --gDepth;
  if (happened) ++gActivity;
  return happened;
}

void ClientsBeforeWait() {
  for (SafePointClient* c : Clients()) c->BeforeWait();
}

// Milliseconds until the first client falls due, capped at limit.
int64_t NextDue(int64_t limit) {
  const uint64_t now = NowMs();
  int64_t wait = limit;
  for (SafePointClient* c : Clients()) {
    const int64_t due = c->MsUntilDue(now);
    if (due >= 0) wait = std::min(wait, due);
  }
  if (FrontEnd* fe = CurrentFrontEnd()) {
    const int64_t due = fe->MsUntilDue(now);
    if (due >= 0) wait = std::min(wait, due);
  }
  return std::max<int64_t>(wait, 0);
}

// Host clock: sleeps in poll() up to ms, ended early by any descriptor becoming ready.
void HostWait(int64_t ms) {
  if (ms <= 0) return;
  const int terminalFd = CurrentFrontEnd() ? CurrentFrontEnd()->InputFd() : -1;
  const short terminal = PollDescriptors(terminalFd, ms);
  gPolledByWait = true;
  if (terminal & (POLLHUP | POLLERR | POLLNVAL)) {
    // The terminal is gone (its window closed without a SIGHUP reaching us): end as SIGHUP would,
    // instead of waking at once for ever.
    RequestTermination(SIGHUP);
  }
}

// The longest step of the virtual clock in a wait: 1 ms while a client waits on a host descriptor
// (a peer in host time, whose bytes the clock must not outrun), else limit.
int64_t VirtualStep(int64_t limit) {
  for (SafePointClient* c : Clients()) {
    if (c->PollFd() >= 0) return std::min<int64_t>(limit, 1);
  }
  return limit;
}

// Host clock: sleeps up to us microseconds on the terminal alone; the clients' descriptors are
// looked at by the safe point after it.
void TerminalWait(int64_t us) {
  if (us <= 0) return;
  const int terminalFd = CurrentFrontEnd() ? CurrentFrontEnd()->InputFd() : -1;
  pollfd fd{terminalFd, POLLIN, 0};
  const timespec timeout{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  // EINTR (a signal) just ends the wait, as in HostWait.
  const int r = ppoll(&fd, terminalFd >= 0 ? 1 : 0, &timeout, nullptr);
  if (r > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) RequestTermination(SIGHUP);
}

// Milliseconds until the front end has something due, capped at limit.
int64_t FrontEndDue(int64_t limit) {
  FrontEnd* fe = CurrentFrontEnd();
  const int64_t due = fe ? fe->MsUntilDue(NowMs()) : -1;
  return due >= 0 ? std::min(limit, due) : limit;
}

}  // namespace

void AddSafePointClient(SafePointClient* client) {
  if (std::find(Clients().begin(), Clients().end(), client) == Clients().end()) {
    Clients().push_back(client);
  }
}

void RemoveSafePointClient(SafePointClient* client) { std::erase(Clients(), client); }

void NoteActivity() { ++gActivity; }

void ResetSafePoints() {
  gDepth = 0;
  gActivity = 0;
  gActivitySeenByIdle = ~0ULL;
  gIdleStreak = 0;
  gLastTicks = 0;
  gPolledBefore = false;
  gPolledByWait = false;
  gTicksWatched = false;
  gTimeReadPending = false;
  gTimeShownKnown = false;
  gWakeKnown = false;
  EndClockWait();
}

void WakeAt(uint64_t atMs) {
  gWakeAtMs = atMs;
  gWakeKnown = true;
}

void NoteTimeRead() {
  if (gClockWait) return;  // the wait has said what its reads are for
  if (gTimeReadPending) gTicksWatched = true;
  gTimeReadPending = true;
  gTimeReadActivity = gActivity;
}

void TimeShownUntil(uint32_t msOfDay) {
  gTimeReadPending = false;
  const int64_t until = MsUntilTimeOfDay(msOfDay);
  gTimeShownUntilMs = NowMs() + static_cast<uint64_t>(std::max<int64_t>(until, 0));
  gTimeShownKnown = true;
}

int64_t IdleSleepLimitMs() {
  const uint64_t now = NowMs();
  int64_t limit = kLongestIdleSleepMs;
  if (gClockWait) {
    // The wait's own time reads watch for its end.
    if (!gClockWaitEndKnown) {
      limit = 0;
    } else if (now < gClockWaitEndMs) {
      limit = static_cast<int64_t>(gClockWaitEndMs - now);
    } else if (now - gClockWaitEndMs < kClockWaitOverrunMs) {
      limit = 0;
    } else {
      limit = MsUntilNextTick();
    }
  } else if (gTimeReadPending) {
    limit = 0;
  } else if (gTicksWatched) {
    limit = MsUntilNextTick();
  }
  // A moment the program told of: no sleep past it, none just after it (the program's turn), and
  // it is forgotten once long past (the program no longer waits for it).
  const auto until = [&](bool& known, uint64_t atMs) {
    if (!known) return;
    if (now < atMs) {
      limit = std::min<int64_t>(limit, static_cast<int64_t>(atMs - now));
    } else if (now - atMs < kClockWaitOverrunMs) {
      limit = 0;
    } else {
      known = false;
    }
  };
  until(gTimeShownKnown, gTimeShownUntilMs);
  until(gWakeKnown, gWakeAtMs);
  return NextDue(limit);
}

void BeginClockWait() {
  gClockWait = true;
  gClockWaitEndKnown = false;
}

void ClockWaitUntil(uint32_t msOfDay) {
  if (!gClockWait) return;
  const int64_t until = MsUntilTimeOfDay(msOfDay);
  const uint64_t now = NowMs();
  gClockWaitEndMs = until > 0 ? now + static_cast<uint64_t>(until) : now;
  gClockWaitEndKnown = true;
}

void EndClockWait() {
  gClockWait = false;
  gClockWaitEndKnown = false;
}

void SafePoint() {
  if (gDepth > 0) return;
  if (OnVirtualClock()) AdvanceVirtualClock(1);
  DoWork(false);
}

namespace {

// IdleWait; ticks: the poll is of the tick count.
void IdleWaitWatching(bool ticks) {
  if (gDepth > 0) return;
  ClientsBeforeWait();
  if (gActivity != gActivitySeenByIdle) {
    // The program did something: what it watches of the time is learnt again.
    gIdleStreak = 0;
    gActivitySeenByIdle = gActivity;
    gTicksWatched = ticks;
    if (gTimeReadActivity != gActivity) gTimeReadPending = false;
    return;
  }
  if (ticks) gTicksWatched = true;
  if (++gIdleStreak < 3) return;
  // What the program drew is on the screen before it sleeps, however long the sleep.
  if (FrontEnd* fe = CurrentFrontEnd()) fe->Present(true);
  // The longer nothing happens, the longer the sleeps (1, 4, 16, 64 ms, then to what is due): a
  // program still at its reaction to a key (polls between its steps) loses a few milliseconds at
  // most. On the virtual clock each safe point moves time on instead.
  const int step = gIdleStreak - 3;
  const int64_t limit = IdleSleepLimitMs();
  const int64_t wait = step < 4 ? std::min(limit, int64_t{1} << (2 * step)) : limit;
  if (wait <= 0) return;
  if (OnVirtualClock()) return;
  HostWait(wait);
  // What the sleep ended with (a key, a byte) is activity for the polls that follow: they do not
  // sleep until the program has had its turn.
  DoWork(true);
}

}  // namespace

void IdleSafePoint() {
  if (gDepth > 0) return;
  if (OnVirtualClock()) AdvanceVirtualClock(1);
  DoWork(true);
  IdleWait();
}

void TickSafePoint() {
  if (gDepth > 0) return;
  if (OnVirtualClock()) AdvanceVirtualClock(1);
  DoWork(true);
  IdleWaitWatching(true);
}

void IdleWait() { IdleWaitWatching(false); }


namespace {

// Waits ms milliseconds serving the safe points; with untilArrival it ends at the first safe point
// at which a client took something in.
void WaitServing(uint32_t ms, bool untilArrival) {
  if (gDepth > 0) return;
  const uint64_t arrivals = gClientArrivals;
  const auto arrivedMeanwhile = [&] { return untilArrival && gClientArrivals != arrivals; };
  // In microseconds: the wait lasts its whole time, not up to a millisecond less.
  const uint64_t deadline = NowUs() + ms * 1000ULL;
  DoWork(true);  // the screen as it is now stays up for the whole wait
  while (!arrivedMeanwhile()) {
    const uint64_t now = NowUs();
    if (now >= deadline) break;
    const int64_t left = static_cast<int64_t>((deadline - now + 999) / 1000);
    const int64_t step = std::min(std::max<int64_t>(NextDue(left), 1), left);
    ClientsBeforeWait();
    if (OnVirtualClock()) {
      AdvanceVirtualClock(static_cast<uint64_t>(VirtualStep(step)));
    } else {
      HostWait(step);
    }
    DoWork(true);
  }
  NoteActivity();
}

}  // namespace

void Delay(uint32_t ms) { WaitServing(ms, false); }

void WaitForBytesDue(uint32_t us) {
  if (gDepth > 0) return;
  const uint64_t deadline = NowUs() + us;
  DoWork(true);
  for (;;) {
    const uint64_t now = NowUs();
    if (now >= deadline) break;
    const int64_t leftUs = static_cast<int64_t>(deadline - now);
    ClientsBeforeWait();
    if (OnVirtualClock()) {
      const int64_t step = std::max<int64_t>(FrontEndDue((leftUs + 999) / 1000), 1);
      AdvanceVirtualClock(static_cast<uint64_t>(VirtualStep(step)));
    } else {
      TerminalWait(std::min(leftUs, FrontEndDue(leftUs / 1000 + 1) * 1000));
    }
    DoWork(true);
  }
  NoteActivity();
}

void WaitForInput(uint32_t maxMs) { WaitServing(maxMs, true); }

void DelayGathering(uint32_t ms) {
  if (gDepth > 0) return;
  if (OnVirtualClock()) {
    Delay(ms);
    return;
  }
  ClientsBeforeWait();
  // A signal ends the sleep early; the safe point after it checks for termination.
  const timespec sleep{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&sleep, nullptr);
  gPolledByWait = false;
  DoWork(true);
  NoteActivity();
}

}  // namespace pc
