#include "link/modbus_transaction.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "link/frame_trace.h"
#include "link/serial_driver.h"
#include "model/block_map.h"
#include "pc/clock.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"

namespace {

// The request stays as it is while the response comes in, so that a retry sends it again.
uint8_t gRequest[MODBUS_MAX_REQUEST_SIZE];
uint8_t gResponse[MODBUS_MAX_RESPONSE_SIZE];

// Builds the request; its length in bytes.
int BuildRequest(uint8_t node, uint8_t functionCode, uint16_t registerNumber, const uint8_t* data,
                 int length) {
  gRequest[MODBUS_NODE_AT] = node;
  gRequest[MODBUS_FUNCTION_AT] = functionCode;
  gRequest[MODBUS_REGISTER_AT] = static_cast<uint8_t>(registerNumber >> 8);
  gRequest[MODBUS_REGISTER_AT + 1] = static_cast<uint8_t>(registerNumber);
  gRequest[MODBUS_LENGTH_AT] = static_cast<uint8_t>(length >> 8);
  gRequest[MODBUS_LENGTH_AT + 1] = static_cast<uint8_t>(length);
  if (functionCode == MODBUS_READ_BLOCK) {
    PutModbusCrc(gRequest, MODBUS_READ_REQUEST_SIZE - MODBUS_CRC_SIZE);
    return MODBUS_READ_REQUEST_SIZE;
  }
  gRequest[MODBUS_BYTE_COUNT_AT] = 0;
  if (length > 0) {
    std::memcpy(gRequest + MODBUS_WRITE_DATA_AT, data, static_cast<size_t>(length));
  }
  PutModbusCrc(gRequest, MODBUS_WRITE_DATA_AT + length);
  return ModbusWriteRequestSize(length);
}

// Sends the request byte by byte, stopping at the first that does not go out: no response
// will come, and the attempt ends as a time-out. The trace shows what went out.
void SendRequest(int port, int size, const std::string& block) {
  int sent = 0;
  while (sent < size) {
    uint16_t status = SERIAL_OK;
    SerialWriteByte(port, gRequest[sent], status);
    if (status != SERIAL_OK) break;
    ++sent;
  }
  if (FrameTraceOn()) TraceLine(TraceFrameText(TraceDirection::TX, block, gRequest, sent));
}

// A whole response with a right CRC that so far equals the start of its request (a write's
// acknowledgement may) is taken as the response when the line stays quiet this long after it;
// an echo would go on with the request's next bytes.
constexpr int kEchoOrResponseQuietMs = 100;

bool gEchoSkipped[SERIAL_PORT_COUNT] = {};
uint8_t gException[SERIAL_PORT_COUNT] = {};
bool gFramesSkipped[SERIAL_PORT_COUNT] = {};  // the last transaction skipped another frame

TransactionLimits gLimits;
LinkRules gRules;

// A frame that is not the response and does not end in a frame its function allows ends when
// the line has been quiet this long.
constexpr int kOtherFrameQuietMs = 20;

// Waits up to 1 ms for the next byte, ended as soon as bytes arrive; the silence counted in the
// milliseconds that passed, at least one per empty poll.
int WaitForNextByte() {
  const uint64_t waitStart = pc::NowMs();
  pc::WaitForInput(1);
  return static_cast<int>(std::max<uint64_t>(pc::NowMs() - waitStart, 1));
}

// Whether the size bytes of a frame that is not the response are a whole frame: its CRC right
// at a size its function code gives (a read response by its byte count, the length's low byte).
bool WholeOtherFrame(const uint8_t* frame, int size) {
  if (!ModbusCrcRight(frame, size)) return false;
  const uint8_t function = frame[MODBUS_FUNCTION_AT];
  if (function & MODBUS_EXCEPTION_FLAG) return size == MODBUS_EXCEPTION_SIZE;
  if (function == MODBUS_WRITE_BLOCK) return size == MODBUS_WRITE_RESPONSE_SIZE;
  if (function == MODBUS_READ_BLOCK) {
    return size >= ModbusReadResponseSize(0) &&
           ((size - ModbusReadResponseSize(0)) & 0xFF) == frame[MODBUS_READ_DATA_AT - 1];
  }
  return true;
}

void TraceSkipped(int port, const std::string& block, const uint8_t* bytes, int size) {
  if (size > 0) gFramesSkipped[port] = true;
  if (FrameTraceOn() && size > 0) {
    TraceLine(TraceFrameText(TraceDirection::SKIP, block, bytes, size));
  }
}

// Whether the port's device or server is gone although it was open when the attempt began: the
// second empty poll that finds it closed (the first lets the bytes it sent before it closed
// come in).
bool LineClosed(int port, bool* closedSeen) {
  if (pc::SerialPortOpen(port)) return false;
  if (*closedSeen) return true;
  *closedSeen = true;
  return false;
}

// What ReceiveAndCheck takes the bytes after the request for.
enum class Frame { UNKNOWN, RESPONSE, EXCEPTION, OTHER };

// Receives the response to the request of requestSize bytes and checks it. Bytes that begin with
// the whole request, byte for byte through its CRC, are its echo (a 2-wire RS-485 adapter hears
// its own sending): they are dropped, *echoSkipped is set, and the response is read after them,
// its time-out counted from the end of the echo. Under strict rules the first two bytes of each
// frame tell what it is: the response, an exception response from the node asked (its code in
// *exceptionCode), or another frame, which is skipped; an attempt that then ends without the
// response, the node asked having sent a whole frame of another function, is a RESPONSE ERROR.
LinkResult ReceiveAndCheck(int port, uint8_t functionCode, uint8_t* data, int length,
                           int requestSize, const std::string& block, bool* echoSkipped,
                           uint8_t* exceptionCode) {
  int expected = functionCode == MODBUS_READ_BLOCK ? ModbusReadResponseSize(length)
                                                   : MODBUS_WRITE_RESPONSE_SIZE;
  int received = 0;  // bytes of the response in gResponse
  int matched = 0;   // bytes so far that equal the request's first ones
  bool maybeEcho = true;
  int idleMs = 0;
  bool mayBeResponse = false;  // the bytes that may yet be an echo are a whole, right response
  bool closedSeen = false;
  Frame frame = Frame::UNKNOWN;
  // The node asked sent a whole frame of another function (it answers, but not this request).
  bool otherFunctionAnswered = false;
  // The limit is per gap: a response that trickles in without a pause of the idle limit is never
  // cut short. For a silent node the one gap is counted from the request's sending.
  while (idleMs < gLimits.idleLimitMs) {
    if (frame == Frame::OTHER && idleMs >= kOtherFrameQuietMs) {  // it ended without a CRC
      TraceSkipped(port, block, gResponse, received);
      frame = Frame::UNKNOWN;
      received = 0;
    }
    if (frame != Frame::OTHER && received == expected &&
        (!maybeEcho || (mayBeResponse && idleMs >= kEchoOrResponseQuietMs))) {
      break;
    }
    uint8_t byte = 0;
    uint16_t status = SERIAL_OK;
    SerialReadByte(port, byte, status);
    if (status != SERIAL_OK) {
      if (LineClosed(port, &closedSeen)) break;  // nothing more comes on this connection
      idleMs += WaitForNextByte();
      continue;
    }
    idleMs = 0;
    if (maybeEcho && byte == gRequest[matched]) {
      ++matched;
      if (received < expected) {
        gResponse[received++] = byte;
        mayBeResponse = received == expected && ModbusCrcRight(gResponse, expected);
      }
      if (matched == requestSize) {  // the request came back whole: the echo
        if (FrameTraceOn()) {
          TraceLine(TraceFrameText(TraceDirection::ECHO, block, gRequest, requestSize));
        }
        *echoSkipped = true;
        maybeEcho = false;
        received = 0;
      }
      continue;
    }
    maybeEcho = false;
    if (frame == Frame::OTHER) {
      gResponse[received++] = byte;
      const bool whole = WholeOtherFrame(gResponse, received);
      if (whole || received == MODBUS_MAX_RESPONSE_SIZE) {
        if (whole && gResponse[MODBUS_NODE_AT] == gRequest[MODBUS_NODE_AT]) {
          otherFunctionAnswered = true;
        }
        TraceSkipped(port, block, gResponse, received);
        frame = Frame::UNKNOWN;
        received = 0;
      }
      continue;
    }
    if (received == expected) break;  // a byte after a whole response: not looked at
    gResponse[received++] = byte;
    if (gRules.strictResponses && received == MODBUS_FUNCTION_AT + 1) {
      const bool fromNode = gResponse[MODBUS_NODE_AT] == gRequest[MODBUS_NODE_AT];
      const uint8_t function = gResponse[MODBUS_FUNCTION_AT];
      if (fromNode && function == functionCode) {
        frame = Frame::RESPONSE;
      } else if (fromNode && function == (functionCode | MODBUS_EXCEPTION_FLAG)) {
        frame = Frame::EXCEPTION;
        expected = MODBUS_EXCEPTION_SIZE;
      } else {
        frame = Frame::OTHER;
      }
    }
  }
  if (frame == Frame::OTHER) {  // cut off by the time-out or the close
    TraceSkipped(port, block, gResponse, received);
    received = 0;
  }
  if (FrameTraceOn() && received > 0) {
    TraceLine(TraceFrameText(TraceDirection::RX, block, gResponse, received));
  }
  if (received < expected) {
    return received == 0 && otherFunctionAnswered ? LINK_RESPONSE_ERROR : LINK_TIMEOUT;
  }
  if (!ModbusCrcRight(gResponse, expected)) return LINK_CRC_ERROR;
  if (frame == Frame::EXCEPTION) {
    *exceptionCode = gResponse[MODBUS_EXCEPTION_CODE_AT];
    return LINK_EXCEPTION;
  }
  if (gResponse[MODBUS_FUNCTION_AT] != functionCode) return LINK_RESPONSE_ERROR;
  // Byte count and the echo of a write are not looked at; nor, but under strict rules, the node
  // address.
  if (functionCode == MODBUS_READ_BLOCK && length > 0) {
    std::memcpy(data, gResponse + MODBUS_READ_DATA_AT, static_cast<size_t>(length));
  }
  return LINK_OK;
}

}  // namespace

LinkResult Transact(int port, uint8_t node, uint8_t functionCode, uint16_t registerNumber,
                    uint8_t* data, int length) {
  const bool knownFunction =
      functionCode == MODBUS_READ_BLOCK || functionCode == MODBUS_WRITE_BLOCK;
  if (!knownFunction || length < 0 || length > MODBUS_MAX_BLOCK_LENGTH || (length > 0 && !data) ||
      port < 0 || port >= SERIAL_PORT_COUNT) {
    return LINK_FUNCTION_ERROR;
  }
  // A port the host cannot open (no such device, no permission, a refused connection) gives no
  // answer: its time-out comes at once rather than after 20 s of silence, and the port's problem
  // tells why.
  gEchoSkipped[port] = false;
  gException[port] = 0;
  gFramesSkipped[port] = false;
  const std::string block =
      FrameTraceOn() ? TraceBlockName(functionCode, registerNumber) : std::string();
  if (!pc::SerialPortConnected(port)) {
    if (FrameTraceOn()) {
      TraceLine(TraceNotSentText(block, functionCode, pc::SerialPortProblem(port)));
    }
    return LINK_TIMEOUT;
  }
  const uint64_t start = pc::NowMs();
  const int size = BuildRequest(node, functionCode, registerNumber, data, length);
  LinkResult results[LINK_MAX_ATTEMPTS] = {};
  int attempts = 0;
  while (attempts < gLimits.attempts) {
    if (attempts > 0) {
      pc::Delay(LINK_RETRY_PAUSE_MS);
      // A connection closed during the last attempt is made again now, not a second later.
      pc::SerialPortConnected(port);
    }
    SerialFlush(port);
    SendRequest(port, size, block);
    results[attempts] = ReceiveAndCheck(port, functionCode, data, length, size, block,
                                        &gEchoSkipped[port], &gException[port]);
    const LinkResult result = results[attempts++];
    if (result == LINK_OK || result == LINK_EXCEPTION) break;  // a refusal stands
  }
  if (FrameTraceOn()) {
    TraceLine(TraceTransactionText(block, functionCode, results, attempts, pc::NowMs() - start,
                                   gEchoSkipped[port]));
  }
  return results[attempts - 1];
}

void SetTransactionLimits(const TransactionLimits& limits) {
  gLimits.idleLimitMs = std::max(limits.idleLimitMs, 1);
  gLimits.attempts = std::clamp(limits.attempts, 1, LINK_MAX_ATTEMPTS);
}

TransactionLimits CurrentTransactionLimits() { return gLimits; }

void SetLinkRules(const LinkRules& rules) { gRules = rules; }

LinkRules CurrentLinkRules() { return gRules; }

bool LastTransactionSkippedEcho(int port) {
  return port >= 0 && port < SERIAL_PORT_COUNT && gEchoSkipped[port];
}

uint8_t LastTransactionException(int port) {
  return port >= 0 && port < SERIAL_PORT_COUNT ? gException[port] : 0;
}

bool LastTransactionSkippedFrames(int port) {
  return port >= 0 && port < SERIAL_PORT_COUNT && gFramesSkipped[port];
}

bool WaitForQuietLine(int port, int quietMs) {
  if (port < 0 || port >= SERIAL_PORT_COUNT) return false;
  bool dropped = false;
  quietMs = std::max(quietMs, 1);
  const uint64_t giveUpAt = pc::NowMs() + 10 * static_cast<uint64_t>(quietMs);
  int received = 0;
  int idleMs = 0;
  while (idleMs < quietMs && pc::NowMs() < giveUpAt) {
    uint8_t byte = 0;
    uint16_t status = SERIAL_OK;
    SerialReadByte(port, byte, status);
    if (status != SERIAL_OK) {
      idleMs += WaitForNextByte();
      continue;
    }
    idleMs = 0;
    dropped = true;
    gResponse[received++] = byte;
    if (received == MODBUS_MAX_RESPONSE_SIZE) {
      TraceSkipped(port, "late bytes", gResponse, received);
      received = 0;
    }
  }
  TraceSkipped(port, "late bytes", gResponse, received);
  return dropped;
}
