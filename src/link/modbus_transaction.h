// One Modbus RTU transaction with the monitor, the master's side: a block read (function 3) or
// written (function 16) whole, in the frames of modbus/modbus_protocol.h.
#pragma once

#include <cstdint>

#include "link/link_result.h"
#include "modbus/modbus_protocol.h"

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

// The limits every transaction from now on runs with: idleLimitMs taken as at least 1 ms,
// attempts as 1 to LINK_MAX_ATTEMPTS.
void SetTransactionLimits(const TransactionLimits& limits);
// The limits in force (the defaults until SetTransactionLimits is called).
TransactionLimits CurrentTransactionLimits();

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
  // RESPONSE ERROR, else a time-out); an
  // exception response (the function code with MODBUS_EXCEPTION_FLAG) ends the transaction at
  // once as LINK_EXCEPTION, without a retry.
  bool strictResponses = false;
};

// The rules every transaction and block operation from now on keeps.
void SetLinkRules(const LinkRules& rules);
// The rules in force (the defaults until SetLinkRules is called).
LinkRules CurrentLinkRules();

// Sends the request on the serial port (0 or 1, opened) to node, receives and checks the
// response, and tries again after 250 ms when an attempt failed in any way, as many attempts as
// the limits allow (by default once more); an exception response under strict rules is not
// tried again. When the bytes after the request begin with the whole request, byte for byte, they are the adapter's
// echo (2-wire RS-485): they are skipped and the response read after them. A port whose device
// or server cannot be opened when the transaction starts gives LINK_TIMEOUT at once, nothing
// sent. A connection that the server closes (or a device that goes away) during an attempt
// ends the attempt at once; the retry opens the port again.
// functionCode 3: data receives length bytes, written only when the result is LINK_OK.
// functionCode 16: data holds the length bytes to write; it is never written.
// A request outside these limits (another function code, a length below 0 or above
// MODBUS_MAX_BLOCK_LENGTH, no data, another port) gives LINK_FUNCTION_ERROR and sends nothing.
// Every frame and the outcome of each transaction go to the frame trace when it is on.
LinkResult Transact(int port, uint8_t node, uint8_t functionCode, uint16_t registerNumber,
                    uint8_t* data, int length);

// Whether the last transaction on port (0 or 1) found its request echoed and skipped the echo.
bool LastTransactionSkippedEcho(int port);
// The exception code of the last transaction on port (0 or 1) when it ended as LINK_EXCEPTION,
// else 0.
uint8_t LastTransactionException(int port);

// Whether the last transaction on port (0 or 1) skipped a frame that was not its response.
bool LastTransactionSkippedFrames(int port);

// Waits until the line of port (0 or 1) has been quiet for quietMs, dropping what arrives (a
// late answer to a request that timed out); what is dropped goes to the trace as SKIP lines.
// Gives up after 10 times quietMs of bytes that do not stop. Whether anything was dropped.
bool WaitForQuietLine(int port, int quietMs);
