// Safe points: the moments at which the virtual PC does its own work between two operations of
// the program. It reads the terminal and the serial backends, moves the clock and the BIOS ticks
// on, delivers waiting hardware interrupts (unless the interrupt flag is clear) and shows text
// memory on the terminal. Every Delay, keyboard service, time read, UART status read and software
// interrupt is one.
#pragma once

#include <cstdint>

namespace pc {

// Something the virtual PC serves at every safe point: a serial backend, the simulated monitor.
class SafePointClient {
 public:
  virtual ~SafePointClient() = default;
  // A host descriptor to wait on while the program is idle, or −1.
  virtual int PollFd() const { return -1; }
  virtual short PollEvents() const;
  // What a poll of the host's descriptors reported for PollFd() (0: nothing; the descriptor need
  // not be read before the next poll says otherwise).
  virtual void Polled(short /*revents*/) {}
  // Does what is due at nowMs (takes arrived bytes, runs simulated time); true when anything
  // happened.
  virtual bool Service(uint64_t nowMs) = 0;
  // Milliseconds until something falls due without any host event, or −1 for nothing.
  virtual int64_t MsUntilDue(uint64_t nowMs) const;
  // The program is about to wait: hand on what was held back (bytes a serial backend gathers
  // so that a request leaves in one write rather than a byte at a time).
  virtual void BeforeWait() {}
};

void AddSafePointClient(SafePointClient* client);
void RemoveSafePointClient(SafePointClient* client);

// One safe point; it never waits on the host. On the virtual clock it moves time on by 1 ms.
void SafePoint();

// A safe point of a polling loop that found nothing to do. When such polls follow each other with
// no activity in between, it shows the screen and sleeps on the host's descriptors until the next
// BIOS tick (nothing else that the program can see changes before it), ended at once by a key, a
// mouse event or a received byte, so an idle program costs almost no CPU.
void IdleSafePoint();

// The waiting half of IdleSafePoint, for a safe point that has just been made.
void IdleWait();

// How long an idle poll may sleep now, in milliseconds: until the next BIOS tick, the end of the
// program's wait on the clock, or what a client or the front end has due, whichever comes first.
int64_t IdleSleepLimitMs();

// The program waits on the DOS clock (int 21h function 2Ch) for a time of day. From BeginClockWait
// no idle poll sleeps until ClockWaitUntil says what the wait is for: msOfDay, milliseconds since
// midnight, and no idle poll then sleeps past the moment the clock reads it, so the wait ends on
// time. EndClockWait ends it.
void BeginClockWait();
void ClockWaitUntil(uint32_t msOfDay);
void EndClockWait();

// Waits ms milliseconds, serving every safe point's work meanwhile (interrupts keep arriving).
void Delay(uint32_t ms);

// Waits ms milliseconds without waking for what arrives meanwhile (a serial byte, a key): it is
// taken in at the end, in one go, from the host's buffers. For the rest of a response known to be
// on its way, which would otherwise wake the program at each byte. On the virtual clock: Delay.
void DelayGathering(uint32_t ms);

// Waits like Delay, at most maxMs milliseconds, but ends at the first safe point at which a client
// took something in (a UART received bytes), so a caller polling for them sees them at once.
void WaitForInput(uint32_t maxMs);

// The program did something (wrote a port, drew, took a key): the next idle poll does not wait.
void NoteActivity();

// Resets the safe point state when a machine starts or stops.
void ResetSafePoints();

}  // namespace pc
