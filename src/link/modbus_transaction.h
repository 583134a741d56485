// One Modbus RTU transaction with the monitor, the master's side: a block read (function 3) or
// written (function 16) whole, in the frames of modbus/modbus_protocol.h.
#pragma once

#include <cstdint>

#include "link/link_result.h"
#include "link/link_session.h"
#include "modbus/modbus_protocol.h"

// Sends the request on the session's serial port (0 or 1, opened) to node, receives and checks
// the response by the session's rules, and tries again after 250 ms when an attempt failed in any
// way, as many attempts as the session's limits allow (by default once more); an exception
// response under strict rules is not tried again. What it found is left in the session's last*
// fields. When the bytes after the request begin with the whole request, byte for byte, they are
// the adapter's echo (2-wire RS-485): they are skipped and the response read after them. A port
// whose device or server cannot be opened when the transaction starts gives LINK_TIMEOUT at once,
// nothing sent. A connection that the server closes (or a device that goes away) during an attempt
// ends the attempt at once; the retry opens the port again.
// functionCode 3: data receives length bytes, written only when the result is LINK_OK.
// functionCode 16: data holds the length bytes to write; it is never written.
// A request outside these limits (another function code, a length below 0 or above
// MODBUS_MAX_BLOCK_LENGTH, no data, another port) gives LINK_FUNCTION_ERROR and sends nothing.
// Every frame and the outcome of each transaction go to the session's trace when it is on.
LinkResult Transact(LinkSession& session, uint8_t node, uint8_t functionCode,
                    uint16_t registerNumber, uint8_t* data, int length);

// Waits until the line of the session's port has been quiet for quietMs, dropping what arrives
// (a late answer to a request that timed out); what is dropped goes to the trace as SKIP lines.
// Gives up after 10 times quietMs of bytes that do not stop. Whether anything was dropped.
bool WaitForQuietLine(LinkSession& session, int quietMs);
