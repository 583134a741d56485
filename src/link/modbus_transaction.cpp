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

// Waits up to maxMs (1 ms unless told) for the next byte, ended as soon as bytes arrive; the
// silence counted in the milliseconds that passed, at least one per empty poll.
int WaitForNextByte(int maxMs = 1) {
  const uint64_t waitStart = pc::NowMs();
  pc::WaitForInput(static_cast<uint32_t>(std::max(maxMs, 1)));
  return static_cast<int>(std::max<uint64_t>(pc::NowMs() - waitStart, 1));
}

// The line's rate in bytes a second: 19200 baud, 10 bits a byte.
constexpr int kLineBytesPerSecond = 1920;
// The bytes at a response's end that are waited for one by one.
constexpr int kLastBytesAwaited = 2;
// Before the first byte of an answer nothing but the idle limit is counted: the wait for it may
// be this long, ended at once by the byte (and a line that closes is seen at the latest then).
constexpr int kFirstByteWaitMs = 50;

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

// What one attempt has received so far after its request, and what it took the bytes for.
struct Reception {
  Exchange& x;
  uint8_t functionCode;
  int requestSize;
  int expected;      // the response's size: the request's answer, or an exception once seen
  int received = 0;  // bytes of the response in x.response
  int matched = 0;   // bytes so far that equal the request's first ones
  bool maybeEcho = true;
  int idleMs = 0;
  // A wait for the rest of the response just made: silence only if nothing came in it.
  int unheardMs = 0;
  bool mayBeResponse = false;  // the bytes that may yet be an echo are a whole, right response
  bool closedSeen = false;
  Frame frame = Frame::UNKNOWN;
  // The node asked sent a whole frame of another function (it answers, but not this request).
  bool otherFunctionAnswered = false;
};

// Drops the bytes of a frame that is not the response (traced as skipped); the next byte
// begins a frame again.
void SkipOtherFrame(Reception& r) {
  TraceSkipped(r.x.session, r.x.block, r.x.response, r.received);
  r.frame = Frame::UNKNOWN;
  r.received = 0;
}

// Whether the response is in whole: no more is read. Bytes that may yet be the echo are taken
// for the response only once the line has stayed quiet after them.
bool ResponseWhole(const Reception& r) {
  return r.frame != Frame::OTHER && r.received == r.expected &&
         (!r.maybeEcho || (r.mayBeResponse && r.idleMs >= kEchoOrResponseQuietMs));
}

// Takes the byte as the next of the request's echo, if it may be one: false if it is not. The
// bytes go to the response as well, in case they are the response (a write's acknowledgement
// equals the start of its request); once the whole request has come back they are dropped.
bool TakeEchoByte(Reception& r, uint8_t byte) {
  if (!r.maybeEcho || byte != r.x.request[r.matched]) return false;
  ++r.matched;
  if (r.received < r.expected) {
    r.x.response[r.received++] = byte;
    r.mayBeResponse = r.received == r.expected && ModbusCrcRight(r.x.response, r.expected);
  }
  if (r.matched == r.requestSize) {  // the request came back whole: the echo
    LinkSession& session = r.x.session;
    if (session.trace.On()) {
      session.trace.Line(
          TraceFrameText(TraceDirection::ADAPTER_ECHO, r.x.block, r.x.request, r.requestSize));
    }
    session.lastEchoSkipped = true;
    r.maybeEcho = false;
    r.received = 0;
  }
  return true;
}

// Adds the byte to a frame that is not the response; the frame is skipped once it is whole (a
// whole one from the node asked is noted) or fills the buffer.
void TakeOtherFrameByte(Reception& r, uint8_t byte) {
  uint8_t* const response = r.x.response;
  response[r.received++] = byte;
  const bool whole = WholeOtherFrame(response, r.received);
  if (whole || r.received == MODBUS_MAX_RESPONSE_SIZE) {
    if (whole && response[MODBUS_NODE_AT] == r.x.request[MODBUS_NODE_AT]) {
      r.otherFunctionAnswered = true;
    }
    SkipOtherFrame(r);
  }
}

// Under strict rules, tells from a frame's first two bytes what it is: the response, an
// exception response from the node asked (whose size it then has), or another frame.
void ClassifyFrame(Reception& r) {
  const bool fromNode = r.x.response[MODBUS_NODE_AT] == r.x.request[MODBUS_NODE_AT];
  const uint8_t function = r.x.response[MODBUS_FUNCTION_AT];
  if (fromNode && function == r.functionCode) {
    r.frame = Frame::RESPONSE;
  } else if (fromNode && function == (r.functionCode | MODBUS_EXCEPTION_FLAG)) {
    r.frame = Frame::EXCEPTION;
    r.expected = MODBUS_EXCEPTION_SIZE;
  } else {
    r.frame = Frame::OTHER;
  }
}

// Takes one byte that came in: false if it ends the receiving (a byte after a whole response,
// which is not looked at).
bool TakeByte(Reception& r, uint8_t byte) {
  if (TakeEchoByte(r, byte)) return true;
  r.maybeEcho = false;
  if (r.frame == Frame::OTHER) {
    TakeOtherFrameByte(r, byte);
    return true;
  }
  if (r.received == r.expected) return false;
  r.x.response[r.received++] = byte;
  if (r.x.session.rules.strictResponses && r.received == MODBUS_FUNCTION_AT + 1) {
    ClassifyFrame(r);
  }
  return true;
}

// Waits for the rest of a response that has begun: the time its missing bytes but the last two
// take on the wire (at most what is left of the idle limit), so that a response arriving at the
// line's rate wakes the program a few times rather than at every byte; the last bytes are
// waited for as any byte is, so that the end is seen as soon as it comes. The host's buffers
// hold a whole response meanwhile. The milliseconds that passed.
int WaitForRestOfResponse(const Reception& r) {
  const int ms = (r.expected - r.received - kLastBytesAwaited) * 1000 / kLineBytesPerSecond;
  if (ms < 2) return WaitForNextByte();
  const int left = std::max(r.x.session.Limits().idleLimitMs - r.idleMs, 1);
  const uint64_t waitStart = pc::NowMs();
  pc::DelayGathering(static_cast<uint32_t>(std::min(ms, left)));
  return static_cast<int>(std::max<uint64_t>(pc::NowMs() - waitStart, 1));
}

// Whether the bytes still missing belong to the response itself (no echo, no other frame may
// be coming), so that their wait may take their wire time.
bool ResponseUnderWay(const Reception& r) {
  return r.frame != Frame::OTHER && !r.maybeEcho && r.received > 0 && r.received < r.expected;
}

// Reads bytes until the response is whole, the line has been quiet for the idle limit, or it
// has closed. The limit is per gap: a response that trickles in without a pause of the idle
// limit is never cut short. For a silent node the one gap is counted from the request's sending.
void ReceiveBytes(Reception& r) {
  LinkSession& session = r.x.session;
  const int port = session.port;
  while (r.idleMs < session.Limits().idleLimitMs) {
    if (r.frame == Frame::OTHER && r.idleMs >= kOtherFrameQuietMs) {  // it ended without a CRC
      SkipOtherFrame(r);
    }
    if (ResponseWhole(r)) break;
    uint8_t byte = 0;
    uint16_t status = SERIAL_OK;
    SerialReadByte(port, byte, status);
    if (status != SERIAL_OK) {
      if (LineClosed(port, &r.closedSeen)) break;  // nothing more comes on this connection
      r.idleMs += r.unheardMs;
      r.unheardMs = 0;
      if (r.idleMs >= session.Limits().idleLimitMs) break;
      if (ResponseUnderWay(r)) {
        r.unheardMs = WaitForRestOfResponse(r);
      } else if (r.received == 0 && r.matched == 0 && r.frame != Frame::OTHER) {
        r.idleMs += WaitForNextByte(
            std::min(kFirstByteWaitMs, session.Limits().idleLimitMs - r.idleMs));
      } else {
        r.idleMs += WaitForNextByte();
      }
      continue;
    }
    r.idleMs = 0;
    r.unheardMs = 0;
    if (!TakeByte(r, byte)) break;
  }
}

// Traces what was received and checks it: the attempt's result, a read's data copied to data.
LinkResult CheckResponse(Reception& r, uint8_t* data, int length) {
  LinkSession& session = r.x.session;
  const uint8_t* const response = r.x.response;
  if (session.trace.On() && r.received > 0) {
    session.trace.Line(TraceFrameText(TraceDirection::RX, r.x.block, response, r.received));
  }
  if (r.received < r.expected) {
    return r.received == 0 && r.otherFunctionAnswered ? LINK_RESPONSE_ERROR : LINK_TIMEOUT;
  }
  if (!ModbusCrcRight(response, r.expected)) return LINK_CRC_ERROR;
  if (r.frame == Frame::EXCEPTION) {
    session.lastException = response[MODBUS_EXCEPTION_CODE_AT];
    return LINK_EXCEPTION;
  }
  if (response[MODBUS_FUNCTION_AT] != r.functionCode) return LINK_RESPONSE_ERROR;
  // Byte count and the echo of a write are not looked at; nor, but under strict rules, the node
  // address.
  if (r.functionCode == MODBUS_READ_BLOCK && length > 0) {
    std::memcpy(data, response + MODBUS_READ_DATA_AT, static_cast<size_t>(length));
  }
  return LINK_OK;
}

// Receives the response to the request of requestSize bytes and checks it. Bytes that begin with
// the whole request, byte for byte through its CRC, are its echo (a 2-wire RS-485 adapter hears
// its own sending): they are dropped, the session's lastEchoSkipped is set, and the response is
// read after them, its time-out counted from the end of the echo. Under strict rules the first
// two bytes of each frame tell what it is: the response, an exception response from the node
// asked (its code in the session's lastException), or another frame, which is skipped; an
// attempt that then ends without the response, the node asked having sent a whole frame of
// another function, is a RESPONSE ERROR.
LinkResult ReceiveAndCheck(Exchange& x, uint8_t functionCode, uint8_t* data, int length,
                           int requestSize) {
  Reception r{x, functionCode, requestSize,
              functionCode == MODBUS_READ_BLOCK ? ModbusReadResponseSize(length)
                                                : MODBUS_WRITE_RESPONSE_SIZE};
  ReceiveBytes(r);
  if (r.frame == Frame::OTHER) SkipOtherFrame(r);  // cut off by the time-out or the close
  return CheckResponse(r, data, length);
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
