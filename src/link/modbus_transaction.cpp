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

// The frames of one transaction. The request stays as it is while the response comes in, so that
// a retry sends it again.
struct Exchange {
  LinkSession& session;
  std::string block;  // the block's name in the trace (empty while the trace is off)
  uint8_t request[MODBUS_MAX_REQUEST_SIZE];
  uint8_t response[MODBUS_MAX_RESPONSE_SIZE];
};

// Builds the request; its length in bytes.
int BuildRequest(uint8_t* request, uint8_t node, uint8_t functionCode, uint16_t registerNumber,
                 const uint8_t* data, int length) {
  request[MODBUS_NODE_AT] = node;
  request[MODBUS_FUNCTION_AT] = functionCode;
  request[MODBUS_REGISTER_AT] = static_cast<uint8_t>(registerNumber >> 8);
  request[MODBUS_REGISTER_AT + 1] = static_cast<uint8_t>(registerNumber);
  request[MODBUS_LENGTH_AT] = static_cast<uint8_t>(length >> 8);
  request[MODBUS_LENGTH_AT + 1] = static_cast<uint8_t>(length);
  if (functionCode == MODBUS_READ_BLOCK) {
    PutModbusCrc(request, MODBUS_READ_REQUEST_SIZE - MODBUS_CRC_SIZE);
    return MODBUS_READ_REQUEST_SIZE;
  }
  request[MODBUS_BYTE_COUNT_AT] = 0;
  if (length > 0) {
    std::memcpy(request + MODBUS_WRITE_DATA_AT, data, static_cast<size_t>(length));
  }
  PutModbusCrc(request, MODBUS_WRITE_DATA_AT + length);
  return ModbusWriteRequestSize(length);
}

// Sends the request byte by byte, stopping at the first that does not go out: no response
// will come, and the attempt ends as a time-out. The trace shows what went out.
void SendRequest(Exchange& x, int size) {
  int sent = 0;
  while (sent < size) {
    uint16_t status = SERIAL_OK;
    SerialWriteByte(x.session.port, x.request[sent], status);
    if (status != SERIAL_OK) break;
    ++sent;
  }
  if (x.session.trace.On()) {
    x.session.trace.Line(TraceFrameText(TraceDirection::TX, x.block, x.request, sent));
  }
}

// A whole response with a right CRC that so far equals the start of its request (a write's
// acknowledgement may) is taken as the response when the line stays quiet this long after it;
// an echo would go on with the request's next bytes.
constexpr int kEchoOrResponseQuietMs = 100;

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

void TraceSkipped(LinkSession& session, const std::string& block, const uint8_t* bytes, int size) {
  if (size > 0) session.lastFramesSkipped = true;
  if (session.trace.On() && size > 0) {
    session.trace.Line(TraceFrameText(TraceDirection::SKIP, block, bytes, size));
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
// the session's lastException), or another frame, which is skipped; an attempt that then ends
// without the response, the node asked having sent a whole frame of another function, is a
// RESPONSE ERROR.
LinkResult ReceiveAndCheck(Exchange& x, uint8_t functionCode, uint8_t* data, int length,
                           int requestSize) {
  LinkSession& session = x.session;
  const int port = session.port;
  const uint8_t* const request = x.request;
  uint8_t* const response = x.response;
  int expected = functionCode == MODBUS_READ_BLOCK ? ModbusReadResponseSize(length)
                                                   : MODBUS_WRITE_RESPONSE_SIZE;
  int received = 0;  // bytes of the response in response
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
  while (idleMs < session.Limits().idleLimitMs) {
    if (frame == Frame::OTHER && idleMs >= kOtherFrameQuietMs) {  // it ended without a CRC
      TraceSkipped(session, x.block, response, received);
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
    if (maybeEcho && byte == request[matched]) {
      ++matched;
      if (received < expected) {
        response[received++] = byte;
        mayBeResponse = received == expected && ModbusCrcRight(response, expected);
      }
      if (matched == requestSize) {  // the request came back whole: the echo
        if (session.trace.On()) {
          session.trace.Line(TraceFrameText(TraceDirection::ADAPTER_ECHO, x.block, request, requestSize));
        }
        session.lastEchoSkipped = true;
        maybeEcho = false;
        received = 0;
      }
      continue;
    }
    maybeEcho = false;
    if (frame == Frame::OTHER) {
      response[received++] = byte;
      const bool whole = WholeOtherFrame(response, received);
      if (whole || received == MODBUS_MAX_RESPONSE_SIZE) {
        if (whole && response[MODBUS_NODE_AT] == request[MODBUS_NODE_AT]) {
          otherFunctionAnswered = true;
        }
        TraceSkipped(session, x.block, response, received);
        frame = Frame::UNKNOWN;
        received = 0;
      }
      continue;
    }
    if (received == expected) break;  // a byte after a whole response: not looked at
    response[received++] = byte;
    if (session.rules.strictResponses && received == MODBUS_FUNCTION_AT + 1) {
      const bool fromNode = response[MODBUS_NODE_AT] == request[MODBUS_NODE_AT];
      const uint8_t function = response[MODBUS_FUNCTION_AT];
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
    TraceSkipped(session, x.block, response, received);
    received = 0;
  }
  if (session.trace.On() && received > 0) {
    session.trace.Line(TraceFrameText(TraceDirection::RX, x.block, response, received));
  }
  if (received < expected) {
    return received == 0 && otherFunctionAnswered ? LINK_RESPONSE_ERROR : LINK_TIMEOUT;
  }
  if (!ModbusCrcRight(response, expected)) return LINK_CRC_ERROR;
  if (frame == Frame::EXCEPTION) {
    session.lastException = response[MODBUS_EXCEPTION_CODE_AT];
    return LINK_EXCEPTION;
  }
  if (response[MODBUS_FUNCTION_AT] != functionCode) return LINK_RESPONSE_ERROR;
  // Byte count and the echo of a write are not looked at; nor, but under strict rules, the node
  // address.
  if (functionCode == MODBUS_READ_BLOCK && length > 0) {
    std::memcpy(data, response + MODBUS_READ_DATA_AT, static_cast<size_t>(length));
  }
  return LINK_OK;
}

}  // namespace

LinkResult Transact(LinkSession& session, uint8_t node, uint8_t functionCode,
                    uint16_t registerNumber, uint8_t* data, int length) {
  const int port = session.port;
  const bool knownFunction =
      functionCode == MODBUS_READ_BLOCK || functionCode == MODBUS_WRITE_BLOCK;
  if (!knownFunction || length < 0 || length > MODBUS_MAX_BLOCK_LENGTH || (length > 0 && !data) ||
      port < 0 || port >= SERIAL_PORT_COUNT) {
    return LINK_FUNCTION_ERROR;
  }
  // A port the host cannot open (no such device, no permission, a refused connection) gives no
  // answer: its time-out comes at once rather than after 20 s of silence, and the port's problem
  // tells why.
  session.lastEchoSkipped = false;
  session.lastException = 0;
  session.lastFramesSkipped = false;
  FrameTrace& trace = session.trace;
  Exchange x{
      session, trace.On() ? TraceBlockName(functionCode, registerNumber) : std::string(), {}, {}};
  if (!pc::SerialPortConnected(port)) {
    if (trace.On()) {
      trace.Line(TraceNotSentText(x.block, functionCode, pc::SerialPortProblem(port)));
    }
    return LINK_TIMEOUT;
  }
  const uint64_t start = pc::NowMs();
  const int size = BuildRequest(x.request, node, functionCode, registerNumber, data, length);
  LinkResult results[LINK_MAX_ATTEMPTS] = {};
  int attempts = 0;
  while (attempts < session.Limits().attempts) {
    if (attempts > 0) {
      pc::Delay(LINK_RETRY_PAUSE_MS);
      // A connection closed during the last attempt is made again now, not a second later.
      pc::SerialPortConnected(port);
    }
    SerialFlush(port);
    SendRequest(x, size);
    results[attempts] = ReceiveAndCheck(x, functionCode, data, length, size);
    const LinkResult result = results[attempts++];
    if (result == LINK_OK || result == LINK_EXCEPTION) break;  // a refusal stands
  }
  if (trace.On()) {
    trace.Line(TraceTransactionText(x.block, functionCode, results, attempts, pc::NowMs() - start,
                                    session.lastEchoSkipped));
  }
  return results[attempts - 1];
}

bool WaitForQuietLine(LinkSession& session, int quietMs) {
  const int port = session.port;
  if (port < 0 || port >= SERIAL_PORT_COUNT) return false;
  bool dropped = false;
  quietMs = std::max(quietMs, 1);
  const uint64_t giveUpAt = pc::NowMs() + 10 * static_cast<uint64_t>(quietMs);
  uint8_t late[MODBUS_MAX_RESPONSE_SIZE];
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
    late[received++] = byte;
    if (received == MODBUS_MAX_RESPONSE_SIZE) {
      TraceSkipped(session, "late bytes", late, received);
      received = 0;
    }
  }
  TraceSkipped(session, "late bytes", late, received);
  return dropped;
}
