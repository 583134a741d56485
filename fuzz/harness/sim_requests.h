// The simulated monitor under fuzzing: request bytes with their arrival times into a fresh
// sim::Monitor, whose every response must be a well-formed frame of the dialect with a right CRC.
// The libFuzzer target and the regression test both run inputs through RunSimInput.
//
// Input layout:
//   byte 0   options: SIM_FUZZ_PACING, SIM_FUZZ_EXCEPTIONS, SIM_FUZZ_STOP_AFTER, SIM_FUZZ_FAST
//   byte 1   the monitor's node address
//   byte 2   the number of requests it answers with SIM_FUZZ_STOP_AFTER
//   then     records, each [head][gap][payload]; gap: the time since the last record
//            (SimGapMs). head bits 0-1 the payload:
//              SIM_RECORD_RAW        [count][count bytes] as they are
//              SIM_RECORD_CRC        [count][count bytes] and their CRC
//              SIM_RECORD_REQUEST    [operation][count][count bytes]: the request of an
//                                    operation of the map (PickMapOperation) with a right
//                                    CRC; a write carries the bytes, cut or padded with zeros to
//                                    its length. Head bit 2: [node] comes first, else the
//                                    request goes to the monitor's node.
//              SIM_RECORD_SETUP      [count16][bytes]: a setup file's bytes into the memory, as
//                                    --load applies them
//            head bit 3: only the dynamics run after the record (Advance); else the response
//            bytes due are taken (Transmit), at most (head >> 4) * 7 of them (0: all).
//            count 0: the rest of the input.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/harness/fuzz_input.h"
#include "fuzz/harness/map_operations.h"
#include "model/block_map.h"
#include "sim/monitor.h"
#include "sim/setup_loader.h"

namespace fuzz {

inline constexpr uint8_t SIM_FUZZ_PACING = 0x01;
inline constexpr uint8_t SIM_FUZZ_EXCEPTIONS = 0x02;
inline constexpr uint8_t SIM_FUZZ_STOP_AFTER = 0x04;
inline constexpr uint8_t SIM_FUZZ_FAST = 0x08;  // the dynamics run 10 times as fast

inline constexpr uint8_t SIM_RECORD_RAW = 0;
inline constexpr uint8_t SIM_RECORD_CRC = 1;
inline constexpr uint8_t SIM_RECORD_REQUEST = 2;
inline constexpr uint8_t SIM_RECORD_SETUP = 3;
inline constexpr uint8_t SIM_RECORD_NODE = 0x04;
inline constexpr uint8_t SIM_RECORD_ADVANCE_ONLY = 0x08;

// No input runs the monitor for longer than this (engine time), so that the dynamics, a tick a
// second, keep each input short.
inline constexpr uint64_t SIM_FUZZ_MAX_MS = 600 * 1000;

// 0-127 ms, then tenths of a second up to 6.3 s, then seconds up to 63 s.
constexpr uint64_t SimGapMs(uint8_t code) {
  if (code < 128) return code;
  if (code < 192) return (code - 128) * 100ULL;
  return (code - 192) * 1000ULL;
}

// A request with a right CRC; the data of a write is cut or padded with zeros to its length.
inline std::vector<uint8_t> SimRequest(uint8_t node, const MapOperation& op,
                                       std::vector<uint8_t> data) {
  data.resize(op.function == MODBUS_WRITE_BLOCK ? op.length : 0, 0);
  return RequestFrame(node, op, data.data());
}

// The lengths of the blocks that function 3 reads, by the byte count their responses carry (the
// length's low byte). Empty when two lengths share a byte count: responses could not be told
// apart.
inline std::map<uint8_t, size_t> ReadLengthsByByteCount() {
  std::map<uint8_t, size_t> lengths;
  for (const BlockMapEntry& entry : BLOCK_MAP) {
    if (entry.function != MODBUS_READ_BLOCK) continue;
    const uint8_t count = static_cast<uint8_t>(entry.length & 0xFF);
    const auto [it, added] = lengths.emplace(count, entry.length);
    if (!added && it->second != entry.length) return {};
  }
  return lengths;
}

// Splits what the monitor sent into frames; empty when every byte belongs to a well-formed frame
// from node with a right CRC, else what is wrong. frames: how many there were.
inline std::string CheckResponseStream(const std::vector<uint8_t>& stream, uint8_t node,
                                       bool exceptionsOnly, size_t* frames) {
  static const std::map<uint8_t, size_t> readLengths = ReadLengthsByByteCount();
  if (readLengths.empty()) return "two read blocks share a byte count";
  *frames = 0;
  size_t at = 0;
  while (at < stream.size()) {
    const std::string where = " at byte " + std::to_string(at);
    if (stream.size() - at < 5) return "a partial frame" + where;
    const uint8_t* frame = stream.data() + at;
    if (frame[0] != node) return "a frame from another node" + where;
    size_t size = 0;
    const uint8_t function = frame[1];
    if (function == (MODBUS_READ_BLOCK | MODBUS_EXCEPTION_FLAG) ||
        function == (MODBUS_WRITE_BLOCK | MODBUS_EXCEPTION_FLAG)) {
      if (frame[2] < MODBUS_ILLEGAL_FUNCTION || frame[2] > MODBUS_DEVICE_FAILURE) {
        return "an unknown exception code" + where;
      }
      size = MODBUS_EXCEPTION_SIZE;
    } else if (exceptionsOnly) {
      return "an answer that is not an exception" + where;
    } else if (function == MODBUS_READ_BLOCK) {
      const auto it = readLengths.find(frame[2]);
      if (it == readLengths.end()) return "a read response of no block's length" + where;
      size = static_cast<size_t>(ModbusReadResponseSize(static_cast<int>(it->second)));
    } else if (function == MODBUS_WRITE_BLOCK) {
      size = MODBUS_WRITE_RESPONSE_SIZE;
    } else {
      return "function code " + std::to_string(function) + where;
    }
    if (stream.size() - at < size) return "a truncated frame" + where;
    if (!FrameCrcRight(frame, size)) return "a wrong CRC" + where;
    at += size;
    ++*frames;
  }
  return {};
}

// Writes inputs in the layout above (the seed generator).
class SimInputWriter {
 public:
  SimInputWriter(uint8_t flags, uint8_t node, uint8_t stopAfter = 0) {
    out_.Byte(flags);
    out_.Byte(node);
    out_.Byte(stopAfter);
  }
  // take: how many response bytes to take after the record, in sevens (0: all).
  SimInputWriter& Raw(uint8_t gap, const std::vector<uint8_t>& bytes, uint8_t take = 0) {
    return Counted(SIM_RECORD_RAW, gap, bytes, take);
  }
  SimInputWriter& WithCrc(uint8_t gap, const std::vector<uint8_t>& bytes) {
    return Counted(SIM_RECORD_CRC, gap, bytes, 0);
  }
  SimInputWriter& Request(uint8_t gap, uint8_t operation, const std::vector<uint8_t>& data = {}) {
    out_.Byte(SIM_RECORD_REQUEST);
    out_.Byte(gap);
    out_.Byte(operation);
    return Count(data);
  }
  SimInputWriter& RequestTo(uint8_t node, uint8_t gap, uint8_t operation) {
    out_.Byte(SIM_RECORD_REQUEST | SIM_RECORD_NODE);
    out_.Byte(gap);
    out_.Byte(node);
    out_.Byte(operation);
    return Count({});
  }
  SimInputWriter& Setup(uint8_t gap, const std::vector<uint8_t>& bytes) {
    out_.Byte(SIM_RECORD_SETUP);
    out_.Byte(gap);
    out_.U16(static_cast<uint16_t>(bytes.size()));
    out_.Bytes(bytes);
    return *this;
  }
  // Time passes, nothing arrives: a setup of one byte holds no block in full.
  SimInputWriter& Wait(uint8_t gap) {
    out_.Byte(SIM_RECORD_SETUP | SIM_RECORD_ADVANCE_ONLY);
    out_.Byte(gap);
    out_.U16(1);
    out_.Byte(0);
    return *this;
  }
  const std::vector<uint8_t>& Result() const { return out_.Result(); }

 private:
  SimInputWriter& Counted(uint8_t kind, uint8_t gap, const std::vector<uint8_t>& bytes,
                          uint8_t take) {
    out_.Byte(static_cast<uint8_t>(kind | take << 4));
    out_.Byte(gap);
    return Count(bytes);
  }
  // Counts of 256 and more are not written; a count of 0 would take the rest.
  SimInputWriter& Count(const std::vector<uint8_t>& bytes) {
    const size_t n = std::min<size_t>(bytes.size(), 255);
    if (n == 0) {
      out_.Byte(1);
      out_.Byte(0);
      return *this;
    }
    out_.Byte(static_cast<uint8_t>(n));
    out_.Bytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    return *this;
  }

  InputWriter out_;
};

// Runs one input; empty when all is well, else what went wrong; framesOut (when given) gets the
// number of response frames.
inline std::string RunSimInput(const uint8_t* bytes, size_t size, size_t* framesOut = nullptr) {
  InputReader in(bytes, size);
  const uint8_t flags = in.Byte();
  sim::SimOptions options;
  options.node = in.Byte();
  const uint8_t stopAfter = in.Byte();
  options.pacing = (flags & SIM_FUZZ_PACING) != 0;
  options.exception = (flags & SIM_FUZZ_EXCEPTIONS) != 0;
  if (flags & SIM_FUZZ_STOP_AFTER) options.stopAfter = stopAfter;
  if (flags & SIM_FUZZ_FAST) options.timeScale = 10.0;
  const uint8_t node = static_cast<uint8_t>(options.node);

  std::string error;
  std::unique_ptr<sim::Monitor> monitor = sim::Monitor::Create(options, 0, {}, &error);
  if (!monitor) return "no monitor: " + error;

  std::vector<uint8_t> sent;
  std::vector<uint8_t> out(MODBUS_MAX_RESPONSE_SIZE * 2);
  uint64_t now = 0;
  auto take = [&](size_t max) {
    const size_t n = monitor->Transmit(out.data(), std::min(max, out.size()), now);
    if (n > std::min(max, out.size())) return false;
    sent.insert(sent.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
  };
  auto counted = [&in]() {
    const uint8_t count = in.Byte();
    return count == 0 ? in.Rest() : in.Bytes(count);
  };

  while (!in.AtEnd()) {
    const uint8_t head = in.Byte();
    now = std::min(now + SimGapMs(in.Byte()), SIM_FUZZ_MAX_MS);
    switch (head & 0x03) {
      case SIM_RECORD_RAW: {
        const std::vector<uint8_t> data = counted();
        monitor->Receive(data.data(), data.size(), now);
        break;
      }
      case SIM_RECORD_CRC: {
        std::vector<uint8_t> data = counted();
        AppendCrc(data);
        monitor->Receive(data.data(), data.size(), now);
        break;
      }
      case SIM_RECORD_REQUEST: {
        const uint8_t requestNode = (head & SIM_RECORD_NODE) ? in.Byte() : node;
        const MapOperation& op = PickMapOperation(in.Byte());
        const std::vector<uint8_t> frame = SimRequest(requestNode, op, counted());
        monitor->Receive(frame.data(), frame.size(), now);
        break;
      }
      case SIM_RECORD_SETUP: {
        const uint16_t count = in.U16();
        const std::vector<uint8_t> setup = count == 0 ? in.Rest() : in.Bytes(count);
        sim::ApplySetupBytes(monitor->Memory(), setup.data(), setup.size());
        break;
      }
    }
    if (head & SIM_RECORD_ADVANCE_ONLY) {
      monitor->Advance(now);
    } else if (!take((head >> 4) == 0 ? out.size() : (head >> 4) * 7u)) {
      return "Transmit handed out more bytes than asked for";
    }
  }
  // The line falls silent: every response still waiting comes out, each take bringing some.
  for (int64_t wait = monitor->MsUntilTransmit(now); wait >= 0;
       wait = monitor->MsUntilTransmit(now)) {
    now += static_cast<uint64_t>(std::max<int64_t>(wait, 1));
    const size_t before = sent.size();
    if (!take(out.size())) return "Transmit handed out more bytes than asked for";
    if (sent.size() == before) return "a response byte fell due and did not come out";
  }
  size_t frames = 0;
  const std::string problem = CheckResponseStream(sent, node, options.exception, &frames);
  if (framesOut) *framesOut = frames;
  if (!problem.empty()) return problem;
  if (frames > monitor->Slave().RequestsSeen()) return "more responses than requests";
  return {};
}

}  // namespace fuzz
