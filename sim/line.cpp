#include "sim/line.h"

namespace sim {

std::unique_ptr<Line> Line::Create(const SimOptions& options, uint64_t startMs,
                                   const HostClock& hostClock, std::string* error) {
  std::unique_ptr<Line> line(new Line());
  line->options_ = options;
  const std::vector<int> nodes = LineNodes(options);
  for (size_t i = 0; i < nodes.size(); ++i) {
    SimOptions own = options;
    own.node = nodes[i];
    own.seed = options.seed + static_cast<uint32_t>(i);
    std::unique_ptr<Monitor> monitor = Monitor::Create(own, startMs, hostClock, error);
    if (!monitor) return nullptr;
    monitor->UseWire(&line->wire_);
    line->monitors_.push_back(std::move(monitor));
  }
  return line;
}

// The line echoes (--echo) once for all: its monitors take framed requests alone, never the
// bytes their own echo would answer.
void Line::Receive(const uint8_t* data, size_t size, uint64_t nowMs) {
  Advance(nowMs);
  if (options_.echo && size > 0) {
    // The adapter's receiver hears the line's own bytes as they pass: ahead of any answer.
    if (trace_) trace_(TraceLine("ECHO", data, size, static_cast<double>(nowMs), nullptr));
    wire_.PushNow(data, size, nowMs);
  }
  framer_.Push(data, size, nowMs);
  TakeEvents();
}

size_t Line::Transmit(uint8_t* out, size_t max, uint64_t nowMs) {
  Advance(nowMs);
  return wire_.Transmit(out, max, nowMs);
}

void Line::Advance(uint64_t nowMs) {
  for (const std::unique_ptr<Monitor>& monitor : monitors_) monitor->Advance(nowMs);
  framer_.Idle(nowMs);
  TakeEvents();
}

void Line::Disconnect() {
  framer_ = RequestFramer();
  wire_.Clear();
}

Monitor* Line::Node(int address) {
  for (const std::unique_ptr<Monitor>& monitor : monitors_) {
    if (monitor->Slave().Node() == address) return monitor.get();
  }
  return nullptr;
}

void Line::SetTrace(std::function<void(const std::string&)> trace) {
  trace_ = trace;
  for (const std::unique_ptr<Monitor>& monitor : monitors_) monitor->SetTrace(trace);
}

void Line::TakeEvents() {
  FramerEvent event;
  while (framer_.Pop(&event)) {
    const char* note = "dropped";
    if (event.isFrame) {
      bool taken = false;
      for (const std::unique_ptr<Monitor>& monitor : monitors_) {
        taken = taken || monitor->TakeRequest(event, event.atMs);
      }
      if (taken) continue;
      note = "other node";
    }
    if (trace_) {
      trace_(TraceLine("RX", event.bytes.data(), event.bytes.size(),
                       static_cast<double>(event.atMs), note));
    }
  }
}

}  // namespace sim
