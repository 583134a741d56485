// Folder sim/: the simulated monitor, kvt-sim and the program's built-in "sim" port: its state,
// its plant dynamics, its Modbus slave (the frames of modbus/modbus_protocol.h) and its servers.
// It stands on model/, modbus/, calendar/, command_line/ (its options) and the virtual PC
// (pc/serial_backend.h for the in-process backend); it uses nothing of the program's screens,
// files or link.
//
// The simulated monitor as one engine driven by timestamps: request bytes go in with the time
// they arrived, response bytes come out when their wire time has come, and the dynamics run with
// the time passed in. The pty server, the tty server and the program's in-process backend are
// thin shells around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/modbus_slave.h"
#include "sim/monitor_state.h"
#include "sim/options.h"
#include "sim/plant.h"

namespace sim {

// The civil date and time the engine's clock starts at when no host clock is given.
inline constexpr StampTime SIM_DEFAULT_START = {2003, 11, 28, 9, 5, 7};

class Monitor {
 public:
  // A monitor whose millisecond clock reads startMs now. hostClock gives the local date and time
  // the monitor's own clock follows (empty: SIM_DEFAULT_START, running with the engine's clock).
  // Null with the reason when the options' setup file cannot be read.
  static std::unique_ptr<Monitor> Create(const SimOptions& options, uint64_t startMs,
                                         HostClock hostClock, std::string* error);

  // Request bytes that arrived at nowMs.
  void Receive(const uint8_t* data, size_t size, uint64_t nowMs);
  // Response bytes due by nowMs, at most max.
  size_t Transmit(uint8_t* out, size_t max, uint64_t nowMs);
  // Milliseconds until the next response byte is due (0: now), −1 when none is waiting.
  int64_t MsUntilTransmit(uint64_t nowMs) const;
  // Runs the dynamics up to nowMs and lets the framer see the silence on the line.
  void Advance(uint64_t nowMs);
  // On a line of several monitors (Line): a request the line's framer found at nowMs, taken
  // when it is addressed to this monitor (false otherwise); the answers go out on wire.
  bool TakeRequest(const FramerEvent& frame, uint64_t nowMs);
  void UseWire(WireQueue* wire) { slave_.UseWire(wire); }

  MonitorMemory& Memory() { return state_.memory; }
  const MonitorMemory& Memory() const { return state_.memory; }
  MonitorState& State() { return state_; }
  const ModbusSlave& Slave() const { return slave_; }
  const Plant& Dynamics() const { return plant_; }
  const SimOptions& Options() const { return options_; }

  // One line per frame received or sent (--trace).
  void SetTrace(std::function<void(const std::string&)> trace);

 private:
  Monitor(const SimOptions& options, uint64_t startMs, HostClock hostClock);

  SimOptions options_;
  MonitorState state_;
  Plant plant_;
  ModbusSlave slave_;
  Random noise_;
};

}  // namespace sim
