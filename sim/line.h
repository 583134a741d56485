// The simulated monitors on one serial line: one monitor, or several of an RS-485 bus (--nodes),
// each with its address and its own plant. The line frames the requests once and hands each to
// the monitor of its address (a request for an address nobody has goes unanswered); the answers
// of all share one wire, so none overtakes another. Like a Monitor, an engine driven by
// timestamps, for kvt-sim's servers and the program's in-process backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/modbus_slave.h"
#include "sim/monitor.h"
#include "sim/options.h"

namespace sim {

class Line {
 public:
  // The monitors of LineNodes(options), in that order, all on the clocks Monitor::Create takes.
  // The one at place i of the list has the seed options.seed + i. Null with the reason when the
  // setup file of --load cannot be read.
  static std::unique_ptr<Line> Create(const SimOptions& options, uint64_t startMs,
                                      const HostClock& hostClock, std::string* error);

  // Request bytes that arrived at nowMs.
  void Receive(const uint8_t* data, size_t size, uint64_t nowMs);
  // Answer (and echo) bytes due by nowMs, at most max.
  size_t Transmit(uint8_t* out, size_t max, uint64_t nowMs);
  // Milliseconds until the next byte is due (0: now), −1 when none is waiting.
  int64_t MsUntilTransmit(uint64_t nowMs) const { return wire_.MsUntilTransmit(nowMs); }
  // Runs every monitor's dynamics up to nowMs and lets the framer see the silence.
  void Advance(uint64_t nowMs);
  // The peer has gone (a TCP connection closed or taken over): a partial request and the bytes
  // not yet sent are forgotten. The monitors run on.
  void Disconnect();

  size_t Size() const { return monitors_.size(); }
  Monitor& At(size_t i) { return *monitors_[i]; }
  // The monitor of an address, or null.
  Monitor* Node(int address);

  // One line per frame received or sent (--trace).
  void SetTrace(std::function<void(const std::string&)> trace);

 private:
  Line() = default;
  void TakeEvents();

  SimOptions options_;
  std::vector<std::unique_ptr<Monitor>> monitors_;
  RequestFramer framer_;
  WireQueue wire_;
  std::function<void(const std::string&)> trace_;
};

}  // namespace sim
