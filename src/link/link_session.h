// A link session: everything one link to one monitor keeps, owned by its caller (as a Modbus
// master's context is): the port, the node the block operations address, the limits of a
// transaction, the checks a response must pass, the frame trace, the reporter, and what the last
// transaction found. Nothing of it is global, so that sessions on other ports or nodes in the
// same process do not touch each other. kvt's session keeps the program's own rules (KvtLink(),
// block_transfers.h); kvtctl builds its own from its command line.
#pragma once

#include <cstdint>

#include "link/frame_trace.h"
#include "link/link_reporter.h"

// The link's line: 19200 baud, 8 data bits, no parity, 1 stop bit (10 bits a byte).
inline constexpr int LINK_BAUD = 19200;
inline constexpr int LINK_BITS_PER_BYTE = 10;

// A gap of this many milliseconds without a byte ends an attempt.
inline constexpr int LINK_IDLE_LIMIT_MS = 10000;
// The pause before each retry.
inline constexpr int LINK_RETRY_PAUSE_MS = 250;
// The most attempts a transaction makes, whatever the limits ask.
inline constexpr int LINK_MAX_ATTEMPTS = 8;

// How long a transaction waits and how often it tries. The defaults are the program's own: a
// 10 s gap ends an attempt, and one retry follows after 250 ms. A scan of many node addresses
// sets a short gap and one attempt, so that each silent address costs little.
struct TransactionLimits {
  int idleLimitMs = LINK_IDLE_LIMIT_MS;  // a gap this long without a byte ends an attempt
  int attempts = 2;                      // the first attempt and its retries
};

// The rules the link keeps with the monitor where the programs differ. The defaults are kvt's:
// the block operations address the image's current node address, the node address of a
// response is not looked at, another function code is a RESPONSE ERROR and an exception
// response, too short for the response, ends as a time-out. kvtctl addresses the node of its
// command line and takes only its node's answer to its function.
struct LinkRules {
  // The node every block operation addresses, 1-247; 0: the image's nodeAddress at the time.
  int node = 0;
  // A response whose node address or function code is not the request's (a late answer to an
  // earlier request, another node's) is skipped, told in the trace, and the wait goes on (when
  // the gap ends it, the node asked having answered with another function, the attempt is a
  // RESPONSE ERROR, else a time-out); an exception response (the function code with
  // MODBUS_EXCEPTION_FLAG) ends the transaction at once as LINK_EXCEPTION, without a retry.
  bool strictResponses = false;
};

class LinkSession {
 public:
  LinkSession() = default;
  explicit LinkSession(const LinkRules& rules, const TransactionLimits& limits = {})
      : rules(rules) {
    SetLimits(limits);
  }
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // The limits every transaction of the session runs with from now on: idleLimitMs taken as at
  // least 1 ms, attempts as 1 to LINK_MAX_ATTEMPTS.
  void SetLimits(const TransactionLimits& limits);
  const TransactionLimits& Limits() const { return limits_; }

  LinkRules rules;
  // Every frame and the outcome of each transaction, while it is on.
  FrameTrace trace;
  // Told of each failure and of how the line behaves (null: nobody).
  LinkReporter* reporter = nullptr;
  // The serial port of the link, 0 (COM1) or 1 (COM2); OpenLink sets it.
  int port = 0;

  // What the last transaction found: its request echoed and the echo skipped; the exception code
  // when it ended as LINK_EXCEPTION, else 0; another frame skipped.
  bool lastEchoSkipped = false;
  uint8_t lastException = 0;
  bool lastFramesSkipped = false;
  // Whether the adapter's echo has been told since the link was opened.
  bool echoTold = false;

 private:
  TransactionLimits limits_;
};
