#include "sim/modbus_slave.h"

#include <algorithm>
#include <cstdio>

#include "modbus/modbus_protocol.h"

namespace sim {
namespace {

constexpr size_t kNeedMore = SIZE_MAX;

// The length of the request that would start at bytes[start]: 0 when none can start there,
// kNeedMore while too few bytes have come to tell.
size_t CandidateLength(const std::vector<uint8_t>& bytes, size_t start) {
  const size_t have = bytes.size() - start;
  if (have <= MODBUS_FUNCTION_AT) return kNeedMore;
  const uint8_t function = bytes[start + MODBUS_FUNCTION_AT];
  if (function == MODBUS_READ_BLOCK) return MODBUS_READ_REQUEST_SIZE;
  if (function != MODBUS_WRITE_BLOCK) return 0;
  if (have < MODBUS_LENGTH_AT + 2) return kNeedMore;
  const int length = bytes[start + MODBUS_LENGTH_AT] << 8 | bytes[start + MODBUS_LENGTH_AT + 1];
  if (length > MODBUS_MAX_BLOCK_LENGTH) return 0;
  return static_cast<size_t>(ModbusWriteRequestSize(length));
}

bool CrcRight(const uint8_t* frame, size_t size) {
  return ModbusCrcRight(frame, static_cast<int>(size));
}

void PutCrc(uint8_t* frame, size_t bodySize) { PutModbusCrc(frame, static_cast<int>(bodySize)); }

}  // namespace

void RequestFramer::Push(const uint8_t* data, size_t size, uint64_t nowMs) {
  if (size == 0) return;
  Idle(nowMs);
  for (size_t i = 0; i < size; ++i) {
    pending_.push_back(data[i]);
    lastByteMs_ = nowMs;
    Process(nowMs);
  }
}

void RequestFramer::Idle(uint64_t nowMs) {
  if (nowMs < lastByteMs_ + gapMs_) return;
  Drop(pending_.size());
  FlushDropped(nowMs);
}

bool RequestFramer::Pop(FramerEvent* event) {
  if (events_.empty()) return false;
  *event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void RequestFramer::Process(uint64_t nowMs) {
  while (!pending_.empty()) {
    const size_t need = CandidateLength(pending_, 0);
    if (need == 0) {
      Drop(1);
      continue;
    }
    if (need == kNeedMore || pending_.size() < need) {
      const size_t start = FrameEndingAtNewest();
      if (start == 0) break;
      Drop(start);
      continue;
    }
    if (!CrcRight(pending_.data(), need)) {
      Drop(1);
      continue;
    }
    FlushDropped(nowMs);
    FramerEvent frame;
    frame.isFrame = true;
    frame.bytes.assign(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(need));
    frame.atMs = nowMs;
    events_.push_back(std::move(frame));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(need));
  }
  if (dropped_.size() >= MODBUS_MAX_REQUEST_SIZE) FlushDropped(nowMs);
}

// The start (> 0) of a request with a right CRC that ends at the newest byte, or 0.
size_t RequestFramer::FrameEndingAtNewest() const {
  const size_t size = pending_.size();
  for (size_t start = 1; start + MODBUS_READ_REQUEST_SIZE <= size; ++start) {
    if (CandidateLength(pending_, start) == size - start &&
        CrcRight(pending_.data() + start, size - start)) {
      return start;
    }
  }
  return 0;
}

void RequestFramer::Drop(size_t count) {
  count = std::min(count, pending_.size());
  dropped_.insert(dropped_.end(), pending_.begin(),
                  pending_.begin() + static_cast<ptrdiff_t>(count));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
}

void RequestFramer::FlushDropped(uint64_t nowMs) {
  if (dropped_.empty()) return;
  FramerEvent garbage;
  garbage.bytes = std::move(dropped_);
  garbage.atMs = nowMs;
  events_.push_back(std::move(garbage));
  dropped_.clear();
}

size_t BuildReadResponse(uint8_t node, const uint8_t* block, size_t length, uint8_t* out) {
  out[MODBUS_NODE_AT] = node;
  out[MODBUS_FUNCTION_AT] = MODBUS_READ_BLOCK;
  // The byte count cannot hold lengths above 255; it is not looked at.
  out[MODBUS_READ_DATA_AT - 1] = static_cast<uint8_t>(length & 0xFF);
  std::copy(block, block + length, out + MODBUS_READ_DATA_AT);
  PutCrc(out, MODBUS_READ_DATA_AT + length);
  return MODBUS_READ_DATA_AT + length + MODBUS_CRC_SIZE;
}

size_t BuildWriteEcho(const uint8_t* request, uint8_t* out) {
  constexpr int kEchoed = MODBUS_WRITE_RESPONSE_SIZE - MODBUS_CRC_SIZE;
  std::copy(request, request + kEchoed, out);
  PutCrc(out, kEchoed);
  return MODBUS_WRITE_RESPONSE_SIZE;
}

size_t BuildException(uint8_t node, uint8_t function, uint8_t code, uint8_t* out) {
  out[MODBUS_NODE_AT] = node;
  out[MODBUS_FUNCTION_AT] = static_cast<uint8_t>(function | MODBUS_EXCEPTION_FLAG);
  out[MODBUS_EXCEPTION_CODE_AT] = code;
  PutCrc(out, MODBUS_EXCEPTION_CODE_AT + 1);
  return MODBUS_EXCEPTION_SIZE;
}

ModbusSlave::ModbusSlave(const SimOptions& options, BlockServer* server)
    : options_(options),
      server_(server),
      node_(static_cast<uint8_t>(options.node)),
      silentNode_(std::find(options.silentNodes.begin(), options.silentNodes.end(), options.node) !=
                  options.silentNodes.end()),
      failures_(static_cast<uint64_t>(options.seed) ^ 0x6661696C73ULL) {}

bool ModbusSlave::FaultDue() {
  if (options_.failRate >= 100.0) return true;
  return failures_.Uniform() * 100.0 < options_.failRate;
}

void ModbusSlave::Receive(const uint8_t* data, size_t size, uint64_t nowMs) {
  if (options_.echo && size > 0) {
    // The adapter's receiver hears the line's own bytes as they pass: ahead of any answer.
    Trace("ECHO", data, size, static_cast<double>(nowMs), nullptr);
    wire_->PushNow(data, size, nowMs);
  }
  framer_.Push(data, size, nowMs);
  TakeEvents();
}

void ModbusSlave::TakeEvents() {
  FramerEvent event;
  while (framer_.Pop(&event)) {
    if (event.isFrame) {
      Handle(event);
    } else {
      Trace("RX", event.bytes.data(), event.bytes.size(), static_cast<double>(event.atMs),
            "dropped");
    }
  }
}

void ModbusSlave::Handle(const FramerEvent& frame) {
  if (!TakeRequest(frame)) {
    Trace("RX", frame.bytes.data(), frame.bytes.size(), static_cast<double>(frame.atMs),
          "other node");
  }
}

bool ModbusSlave::TakeRequest(const FramerEvent& frame) {
  const uint8_t* request = frame.bytes.data();
  const size_t size = frame.bytes.size();
  if (request[MODBUS_NODE_AT] != node_) return false;
  ++requestsSeen_;
  const bool fault = FaultDue();
  const bool silent = silentNode_ || (options_.silent && fault);
  const bool stopped =
      options_.stopAfter >= 0 && requestsAnswered_ >= static_cast<uint64_t>(options_.stopAfter);
  const std::string node = "node " + std::to_string(node_);
  Trace("RX", request, size, static_cast<double>(frame.atMs),
        silent    ? (node + ", silent").c_str()
        : stopped ? (node + ", stopped answering").c_str()
                  : node.c_str());
  if (silent || stopped) return true;

  uint8_t response[MODBUS_MAX_RESPONSE_SIZE];
  size_t length = options_.exception && fault ? BuildException(node_, request[MODBUS_FUNCTION_AT],
                                                               MODBUS_DEVICE_FAILURE, response)
                                              : Answer(request, size, frame.atMs, response);
  if (options_.wrongFunction && fault) {
    ++response[1];
    PutCrc(response, length - 2);
  }
  if (options_.badCrc && fault) {
    response[length - 2] ^= 0x5A;
    response[length - 1] ^= 0xA5;
  }
  ++requestsAnswered_;
  Send(response, length, frame.atMs, fault);
  return true;
}

size_t ModbusSlave::Answer(const uint8_t* request, size_t size, uint64_t nowMs, uint8_t* out) {
  const uint8_t function = request[MODBUS_FUNCTION_AT];
  if (function != MODBUS_READ_BLOCK && function != MODBUS_WRITE_BLOCK) {
    return BuildException(node_, function, MODBUS_ILLEGAL_FUNCTION, out);
  }
  const uint16_t reg =
      static_cast<uint16_t>(request[MODBUS_REGISTER_AT] << 8 | request[MODBUS_REGISTER_AT + 1]);
  const size_t length =
      static_cast<size_t>(request[MODBUS_LENGTH_AT]) << 8 | request[MODBUS_LENGTH_AT + 1];
  int zone = 0;
  const BlockMapEntry* entry = FindBlockOperation(function, reg, &zone);
  if (!entry || entry->length != length) {
    return BuildException(node_, function, MODBUS_ILLEGAL_ADDRESS, out);
  }
  if (function == MODBUS_READ_BLOCK) {
    uint8_t block[MODBUS_MAX_BLOCK_LENGTH];
    const uint8_t code = server_->ReadBlock(*entry, zone, block, nowMs);
    if (code != 0) return BuildException(node_, function, code, out);
    return BuildReadResponse(node_, block, length, out);
  }
  if (size != static_cast<size_t>(ModbusWriteRequestSize(static_cast<int>(length)))) {
    return BuildException(node_, function, MODBUS_ILLEGAL_VALUE, out);
  }
  const uint8_t code = server_->WriteBlock(*entry, zone, request + MODBUS_WRITE_DATA_AT, nowMs);
  if (code != 0) return BuildException(node_, function, code, out);
  return BuildWriteEcho(request, out);
}

void ModbusSlave::Send(const uint8_t* frame, size_t size, uint64_t requestEndMs, bool noise) {
  std::vector<uint8_t> wire;
  if (noise && options_.noise > 0) {
    for (int i = 0; i < options_.noise; ++i) wire.push_back(noise_ ? noise_() : 0xFF);
  }
  wire.insert(wire.end(), frame, frame + size);

  uint64_t startUs = requestEndMs * 1000;
  if (options_.pacing) startUs += TURNAROUND_US;
  startUs = std::max(startUs, wire_->LastDueUs());
  for (size_t i = 0; i < wire.size(); ++i) {
    wire_->Push(wire[i], options_.pacing ? startUs + ByteEndUs(i) : startUs);
  }
  // Traced at the time its last byte is sent: a request that comes before it met the answer.
  Trace("TX", wire.data(), wire.size(), static_cast<double>(wire_->LastDueUs()) / 1000.0,
        ("node " + std::to_string(node_)).c_str());
}

size_t ModbusSlave::Transmit(uint8_t* out, size_t max, uint64_t nowMs) {
  return wire_->Transmit(out, max, nowMs);
}

int64_t ModbusSlave::MsUntilTransmit(uint64_t nowMs) const { return wire_->MsUntilTransmit(nowMs); }

void WireQueue::PushNow(const uint8_t* data, size_t size, uint64_t nowMs) {
  const uint64_t dueUs = std::max(nowMs * 1000, LastDueUs());
  for (size_t i = 0; i < size; ++i) Push(data[i], dueUs);
}

size_t WireQueue::Transmit(uint8_t* out, size_t max, uint64_t nowMs) {
  size_t n = 0;
  const uint64_t nowUs = nowMs * 1000;
  while (n < max && !bytes_.empty() && bytes_.front().dueUs <= nowUs) {
    out[n++] = bytes_.front().value;
    bytes_.pop_front();
  }
  return n;
}

int64_t WireQueue::MsUntilTransmit(uint64_t nowMs) const {
  if (bytes_.empty()) return -1;
  const uint64_t dueUs = bytes_.front().dueUs, nowUs = nowMs * 1000;
  if (dueUs <= nowUs) return 0;
  return static_cast<int64_t>((dueUs - nowUs + 999) / 1000);
}

void ModbusSlave::Trace(const char* direction, const uint8_t* bytes, size_t size, double atMs,
                        const char* note) {
  if (trace_) trace_(TraceLine(direction, bytes, size, atMs, note));
}

std::string TraceLine(const char* direction, const uint8_t* bytes, size_t size, double atMs,
                      const char* note) {
  char head[48];
  std::snprintf(head, sizeof head, "%10.3f %s", atMs / 1000.0, direction);
  std::string line = head;
  for (size_t i = 0; i < size; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    line += hex;
  }
  if (note) {
    line += "  (";
    line += note;
    line += ")";
  }
  return line;
}

}  // namespace sim
