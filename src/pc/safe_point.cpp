#include "pc/safe_point.h"

#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <vector>

#include "pc/clock.h"
#include "pc/front_end.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/pic.h"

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

void UpdateBiosTicks() {
  const DateTime t = Now();
  const uint64_t msOfDay = ((t.hour * 60ULL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  const uint32_t ticks = static_cast<uint32_t>(msOfDay * 1193180ULL / 65536000ULL);
  if (ticks < gLastTicks) PokeByte8(kBiosDataSegment, kBdaMidnightFlag, 1);
  gLastTicks = ticks;
  PokeDword(kBiosDataSegment, kBdaTimerTicks, ticks);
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
  std::vector<pollfd> fds;
  const bool terminal = CurrentFrontEnd() && CurrentFrontEnd()->InputFd() >= 0;
  if (terminal) fds.push_back({CurrentFrontEnd()->InputFd(), POLLIN, 0});
  for (SafePointClient* c : Clients()) {
    if (c->PollFd() >= 0) fds.push_back({c->PollFd(), c->PollEvents(), 0});
  }
  const int r = poll(fds.data(), fds.size(), static_cast<int>(ms));
  // EINTR (a signal) just ends the wait; the next safe point checks for termination.
  if (r > 0 && terminal && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // The terminal is gone (its window closed without a SIGHUP reaching us): end as SIGHUP would,
    // instead of waking at once for ever.
    RequestTermination(SIGHUP);
  }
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
}

void SafePoint() {
  if (gDepth > 0) return;
  if (OnVirtualClock()) AdvanceVirtualClock(1);
  DoWork(false);
}

void IdleSafePoint() {
  if (gDepth > 0) return;
  if (OnVirtualClock()) AdvanceVirtualClock(1);
  DoWork(true);
  IdleWait();
}

void IdleWait() {
  if (gDepth > 0) return;
  ClientsBeforeWait();
  if (gActivity != gActivitySeenByIdle) {
    gIdleStreak = 0;
    gActivitySeenByIdle = gActivity;
    return;
  }
  if (++gIdleStreak < 3 || OnVirtualClock()) return;
  const int64_t wait = NextDue(std::min(10, gIdleStreak - 2));
  HostWait(wait);
  DoWork(true);
  gActivitySeenByIdle = gActivity;
}

namespace {

// Waits ms milliseconds serving the safe points; with untilArrival it ends at the first safe point
// at which a client took something in.
void WaitServing(uint32_t ms, bool untilArrival) {
  if (gDepth > 0) return;
  const uint64_t arrivals = gClientArrivals;
  const auto arrivedMeanwhile = [&] { return untilArrival && gClientArrivals != arrivals; };
  const uint64_t deadline = NowMs() + ms;
  DoWork(true);  // the screen as it is now stays up for the whole wait
  while (!arrivedMeanwhile()) {
    const uint64_t now = NowMs();
    if (now >= deadline) break;
    const int64_t step = std::max<int64_t>(NextDue(static_cast<int64_t>(deadline - now)), 1);
    ClientsBeforeWait();
    if (OnVirtualClock()) {
      AdvanceVirtualClock(static_cast<uint64_t>(std::min<int64_t>(step, deadline - now)));
    } else {
      HostWait(std::min<int64_t>(step, deadline - now));
    }
    DoWork(true);
  }
  NoteActivity();
}

}  // namespace

void Delay(uint32_t ms) { WaitServing(ms, false); }

void WaitForInput(uint32_t maxMs) { WaitServing(maxMs, true); }

}  // namespace pc
