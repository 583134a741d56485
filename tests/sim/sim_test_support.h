// Requests and exchanges with the simulated monitor's engine, for the simulator's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modbus/modbus_protocol.h"
#include "model/block_map.h"
#include "sim/monitor.h"
#include "support/crc_frames.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

using test_frames::WithCrc;

inline bool CrcRight(const Bytes& frame) {
  return ModbusCrcRight(frame.data(), static_cast<int>(frame.size()));
}

inline Bytes ReadRequest(uint8_t node, uint16_t reg, uint16_t length) {
  Bytes frame = {node,
                 MODBUS_READ_BLOCK,
                 static_cast<uint8_t>(reg >> 8),
                 static_cast<uint8_t>(reg),
                 static_cast<uint8_t>(length >> 8),
                 static_cast<uint8_t>(length)};
  return WithCrc(std::move(frame));
}

inline Bytes WriteRequest(uint8_t node, uint16_t reg, const uint8_t* data, size_t length) {
  Bytes frame = {node,
                 MODBUS_WRITE_BLOCK,
                 static_cast<uint8_t>(reg >> 8),
                 static_cast<uint8_t>(reg),
                 static_cast<uint8_t>(length >> 8),
                 static_cast<uint8_t>(length),
                 0};
  frame.reserve(length + 9);  // also keeps GCC 12's -Warray-bounds from misfiring at -O2
  frame.insert(frame.end(), data, data + length);
  return WithCrc(std::move(frame));
}

inline Bytes Read(const BlockMapEntry& entry, int zone = 0, uint8_t node = 1) {
  return ReadRequest(node, BlockRegister(entry.operation, zone), entry.length);
}

// Options for a quick engine: answers at once.
inline sim::SimOptions Quick() {
  sim::SimOptions o;
  o.pacing = false;
  return o;
}

inline std::unique_ptr<sim::Monitor> MakeMonitor(const sim::SimOptions& options = Quick(),
                                                 uint64_t startMs = 0) {
  std::string error;
  auto monitor = sim::Monitor::Create(options, startMs, {}, &error);
  return monitor;
}

// Everything the monitor sends by atMs.
inline Bytes Drain(sim::Monitor& monitor, uint64_t atMs) {
  Bytes out(MODBUS_MAX_RESPONSE_SIZE * 4);
  size_t n = 0, got = 0;
  while ((got = monitor.Transmit(out.data() + n, out.size() - n, atMs)) > 0) n += got;
  out.resize(n);
  return out;
}

// Sends a request at atMs and takes what has come of the answer waitMs later (an engine without
// pacing answers at once).
inline Bytes Exchange(sim::Monitor& monitor, const Bytes& request, uint64_t atMs,
                      uint64_t waitMs = 0) {
  monitor.Receive(request.data(), request.size(), atMs);
  return Drain(monitor, atMs + waitMs);
}

}  // namespace simtest
