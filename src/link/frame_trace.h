// The frame trace for support: every frame the link sends or receives, and every transaction's
// outcome, one line each, appended to a file that the technician sends in. Nothing of it reaches
// the screen. Each link session has its own (link_session.h); kvt's entry starts kvt's for
// KVT_TRACE=FILE, kvtctl its session's for --trace.
//
//   2003-11-28 09:05:07.012 TX SystemParams, 8 bytes: 01 03 00 10 00 36 C4 19
//   2003-11-28 09:05:07.013 ECHO SystemParams, 8 bytes: 01 03 00 10 00 36 C4 19
//   2003-11-28 09:05:07.049 RX SystemParams, 59 bytes: 01 03 36 …
//   2003-11-28 09:05:07.049 SystemParams read: OK, 37 ms, echo skipped
//   2003-11-28 09:05:27.312 TrendLog 3 read: CRC ERROR, retry, TIME OUT, 20263 ms
//
// The time is the machine's local date and time with milliseconds. A frame line has the
// direction (TX sent, ECHO the adapter's echo of it, RX what came as the response, as far as it
// came, SKIP what came and was not taken for it), the block and the bytes in hex. A transaction
// line has the block, read or write, the result of each attempt (OK, TIME OUT, CRC ERROR,
// RESPONSE ERROR, EXCEPTION) joined by "retry", the
// milliseconds from its start to its end, and "echo skipped" when the adapter echoed. A
// transaction that finds its port closed sends nothing and says why.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "link/link_result.h"
#include "pc/clock.h"

// One trace: off until started. A link session holds its own, so that each link traces to its
// own file (or to none).
class FrameTrace {
 public:
  using FailureHandler = void (*)(const std::string& failure);

  FrameTrace() = default;
  FrameTrace(const FrameTrace&) = delete;
  FrameTrace& operator=(const FrameTrace&) = delete;
  // Closes a file it opened, telling nobody (the program may be ending).
  ~FrameTrace();

  // Starts the trace on the file at path, opened for appending (made when it is missing), under
  // the rule of protected links of the file services. False with the reason ("cannot open PATH:
  // …") when it cannot be opened or the rule refuses a link on the way; the trace is then off.
  bool Start(const std::string& path, std::string* error);
  // Starts the trace on a stream that the caller keeps open (null: the trace is off).
  void Start(std::FILE* stream);
  // Ends the trace; a file it opened is closed.
  void Stop();
  bool On() const { return stream_ != nullptr; }

  // A line that cannot be written, flushed or closed (a full disk) stops the trace by itself.
  // Why, as "trace PATH: No space left on device; tracing stopped", until the next start; empty
  // while the trace has not failed.
  const std::string& Failure() const { return failure_; }
  // Called once with that text when the trace fails (null: nobody is told at once).
  void SetFailureHandler(FailureHandler handler) { failureHandler_ = handler; }

  // Writes one line with the machine's time now, when the trace is on.
  void Line(const std::string& text);

 private:
  void Failed(int error);

  std::FILE* stream_ = nullptr;
  bool ownStream_ = false;  // opened here, closed when the trace stops
  std::string name_;        // the file as it was named, for the failure's text
  std::string failure_;     // why the trace stopped by itself; empty while it has not
  FailureHandler failureHandler_ = nullptr;
};

// SKIP: a frame that came while the response was awaited and was not taken for it (another
// node's, a late answer to an earlier request), or late bytes dropped before the next request.
enum class TraceDirection { TX, RX, ADAPTER_ECHO, SKIP };

// The name of the block that function and register move: the block map's operation without
// its Read or Write ("SystemParams", "Zones", "SendZoneHold"), the per-zone blocks with the zone
// as the screen numbers it, 1 to 16 ("TrendLog 3", "Zone 16"); a register outside the map by
// its number ("register 0x0042").
std::string TraceBlockName(uint8_t function, uint16_t registerNumber);

// "2003-11-28 09:05:07.012".
std::string TraceTimeText(const pc::DateTime& at);

// The lines, without the time and the newline.
std::string TraceFrameText(TraceDirection direction, const std::string& block, const uint8_t* bytes,
                           int length);
// results: the attempts' results in order (one or two).
std::string TraceTransactionText(const std::string& block, uint8_t function,
                                 const LinkResult* results, int attempts, uint64_t durationMs,
                                 bool echoSkipped);
// A transaction whose port could not be opened: nothing was sent; problem says why (may be
// empty).
std::string TraceNotSentText(const std::string& block, uint8_t function,
                             const std::string& problem);
