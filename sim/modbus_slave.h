// The simulated monitor's Modbus RTU slave: finds request frames in the received byte stream,
// answers the block reads and writes of this dialect through a BlockServer, applies the fault
// switches, and hands out the response bytes at their wire time. With --echo every byte received
// goes back at once, ahead of the answer, as a 2-wire RS-485 adapter's receiver hears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "modbus/modbus_protocol.h"
#include "model/block_map.h"
#include "sim/options.h"
#include "sim/random.h"

namespace sim {

// Silence after which a partial request is given up. The master writes its request byte by byte
// through a polled UART with 1 ms waits, so gaps of a few milliseconds inside one request are
// normal; this is well below the master's 250 ms pause before a retry.
inline constexpr uint64_t FRAME_GAP_MS = 100;

// What the framer found: a whole request with a right CRC, or bytes that cannot belong to one.
struct FramerEvent {
  bool isFrame = false;
  std::vector<uint8_t> bytes;
  uint64_t atMs = 0;  // arrival of the last byte
};

// Delimits requests on the byte stream. A function-3 request is 8 bytes, a function-16 request
// 9 + length bytes (length in bytes 4–5, at most MODBUS_MAX_BLOCK_LENGTH); a candidate is taken
// when its CRC is right. A byte where no request can start, or that starts a whole candidate with a
// wrong CRC, is dropped; a request that ends at the newest byte is taken even behind garbage; a
// partial request followed by FRAME_GAP_MS of silence is dropped. Never holds more than
// MODBUS_MAX_REQUEST_SIZE bytes.
class RequestFramer {
 public:
  explicit RequestFramer(uint64_t gapMs = FRAME_GAP_MS) : gapMs_(gapMs) {}

  void Push(const uint8_t* data, size_t size, uint64_t nowMs);
  // Drops a partial request once the line has been silent for the gap.
  void Idle(uint64_t nowMs);
  // The next event in arrival order; false when there is none.
  bool Pop(FramerEvent* event);

  size_t PendingBytes() const { return pending_.size(); }

 private:
  void Process(uint64_t nowMs);
  void Drop(size_t count);
  void FlushDropped(uint64_t nowMs);
  size_t FrameEndingAtNewest() const;

  uint64_t gapMs_;
  uint64_t lastByteMs_ = 0;
  std::vector<uint8_t> pending_;
  std::vector<uint8_t> dropped_;
  std::deque<FramerEvent> events_;
};

// One line of the frame trace: the time in seconds with milliseconds, the direction ("RX",
// "TX", "ECHO"), the bytes in hex, the note in brackets when there is one.
std::string TraceLine(const char* direction, const uint8_t* bytes, size_t size, double atMs,
                      const char* note);

// Response frames, each with its CRC; they return the frame's length.
size_t BuildReadResponse(uint8_t node, const uint8_t* block, size_t length, uint8_t* out);
size_t BuildWriteEcho(const uint8_t* request, uint8_t* out);
size_t BuildException(uint8_t node, uint8_t function, uint8_t code, uint8_t* out);

// The bytes on their way out on the line, each with the time it is due; answers of several
// monitors of one line share one, so that no answer overtakes another.
class WireQueue {
 public:
  void Push(uint8_t value, uint64_t dueUs) { bytes_.push_back({value, dueUs}); }
  // Bytes that go back at once, after those already waiting (an adapter's echo).
  void PushNow(const uint8_t* data, size_t size, uint64_t nowMs);
  // Bytes due by nowMs, at most max.
  size_t Transmit(uint8_t* out, size_t max, uint64_t nowMs);
  // Milliseconds until the next byte is due (0: now), −1 when none is waiting.
  int64_t MsUntilTransmit(uint64_t nowMs) const;
  // When the last byte waiting is due; 0 when none is.
  uint64_t LastDueUs() const { return bytes_.empty() ? 0 : bytes_.back().dueUs; }
  size_t Size() const { return bytes_.size(); }
  void Clear() { bytes_.clear(); }

 private:
  struct OutByte {
    uint8_t value;
    uint64_t dueUs;
  };
  std::deque<OutByte> bytes_;
};

// The monitor behind the slave. Read fills out with the operation's length bytes; Write gets
// them. Both return 0, or the exception code (MODBUS_ILLEGAL_ADDRESS …) to answer with.
class BlockServer {
 public:
  virtual ~BlockServer() = default;
  virtual uint8_t ReadBlock(const BlockMapEntry& entry, int zone, uint8_t* out, uint64_t nowMs) = 0;
  virtual uint8_t WriteBlock(const BlockMapEntry& entry, int zone, const uint8_t* data,
                             uint64_t nowMs) = 0;
};

class ModbusSlave {
 public:
  ModbusSlave(const SimOptions& options, BlockServer* server);

  void SetNode(uint8_t node) { node_ = node; }
  uint8_t Node() const { return node_; }
  // One line per frame (without the newline), for --trace.
  void SetTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }
  // Source of the noise bytes (--noise).
  void SetNoiseSource(std::function<uint8_t()> noise) { noise_ = std::move(noise); }

  void Receive(const uint8_t* data, size_t size, uint64_t nowMs);
  // A request frame that the framer of a whole line found: answered (or not, as the switches
  // say) when it is addressed to this node; false, and nothing traced, when it is another's.
  bool TakeRequest(const FramerEvent& frame);
  // The answers go out on wire from now on (the line's, shared with its other monitors) instead
  // of the slave's own.
  void UseWire(WireQueue* wire) { wire_ = wire; }
  // Lets the framer see the silence on the line.
  void Idle(uint64_t nowMs) {
    framer_.Idle(nowMs);
    TakeEvents();
  }
  size_t Transmit(uint8_t* out, size_t max, uint64_t nowMs);
  // Milliseconds until the next response byte is due (0: now), −1 when none is waiting.
  int64_t MsUntilTransmit(uint64_t nowMs) const;

  // Requests to this node with a right CRC, answered or not.
  uint64_t RequestsSeen() const { return requestsSeen_; }
  uint64_t RequestsAnswered() const { return requestsAnswered_; }
  size_t BytesWaiting() const { return wire_->Size(); }

 private:
  // Whether the fault switches apply to the response to this request (--fail-rate).
  bool FaultDue();
  void TakeEvents();
  void Handle(const FramerEvent& frame);
  size_t Answer(const uint8_t* request, size_t size, uint64_t nowMs, uint8_t* out);
  void Send(const uint8_t* frame, size_t size, uint64_t requestEndMs, bool noise);
  void Trace(const char* direction, const uint8_t* bytes, size_t size, double atMs,
             const char* note);

  SimOptions options_;
  BlockServer* server_;
  uint8_t node_;
  bool silentNode_;  // one of --silent-nodes
  RequestFramer framer_;
  WireQueue ownWire_;
  WireQueue* wire_ = &ownWire_;
  uint64_t requestsSeen_ = 0;
  uint64_t requestsAnswered_ = 0;
  std::function<void(const std::string&)> trace_;
  std::function<uint8_t()> noise_;
  Random failures_;  // which responses get the faults, from the seed
};

// Wire time of one byte at 19200 baud, 10 bits (start, 8 data, stop), in microseconds.
inline constexpr uint64_t LINE_BAUD = 19200;
inline constexpr uint64_t TURNAROUND_US = 2000;
constexpr uint64_t ByteEndUs(size_t index) { return (index + 1) * 10 * 1000000 / LINE_BAUD; }

}  // namespace sim
