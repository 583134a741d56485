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
// thing that is due (IdleSleepLimitMs), ended at once by a key, a mouse event or a received byte,
// so an idle program costs almost no CPU and wakes only when something it can see changes. On the
// virtual clock the sleep is a jump of the clock.
void IdleSafePoint();

// The idle safe point of a loop that polls the BIOS tick count: its sleeps end at the next tick.
void TickSafePoint();

// The waiting half of IdleSafePoint, for a safe point that has just been made.
void IdleWait();

// How long an idle poll may sleep now, in milliseconds: until what a client or the front end has
// due, the end of the program's wait on the clock, the moment the time the program shows changes
// (TimeShownUntil), what the program has due (WakeAt), and the next BIOS tick while the program watches the ticks (a tick poll, or the
// time read again without TimeShownUntil), whichever comes first; at most a minute.
int64_t IdleSleepLimitMs();

// The program read the time or the date (int 21h functions 2Ah, 2Ch). Outside a clock wait, until
// it says what it waits for, no idle poll sleeps; a second read before that makes the polls wake
// at each tick until the program does something.
void NoteTimeRead();

// The program has something to do once NowMs() reaches atMs (a period of its own on the machine's
// clock): idle polls do not sleep past it. The latest call counts.
void WakeAt(uint64_t atMs);

// The program shows the time it has just read, and what it shows changes next when the clock reads
// msOfDay (milliseconds since midnight; the next minute of a clock on the screen): idle polls need
// not wake before then for it.
void TimeShownUntil(uint32_t msOfDay);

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

// Waits like Delay, us microseconds, for bytes a serial line is expected to have brought by then:
// it does not wake for each byte as it arrives (they are taken in at its end), only for the
// terminal (keys, the mouse) and signals, so a response on a paced line costs a wake-up or two
// instead of one for each byte.
void WaitForBytesDue(uint32_t us);

// The program did something (wrote a port, drew, took a key): the next idle poll does not wait.
void NoteActivity();

// Resets the safe point state when a machine starts or stops.
void ResetSafePoints();

}  // namespace pc
