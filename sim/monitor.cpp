#include "sim/monitor.h"

#include "sim/setup_loader.h"
#include "sim/wall_clock.h"

namespace sim {

Monitor::Monitor(const SimOptions& options, uint64_t startMs, HostClock hostClock)
    : options_(options),
      state_(hostClock ? std::move(hostClock)
                       : HostClock([base = CivilMs(SIM_DEFAULT_START), startMs](uint64_t nowMs) {
                           return base + static_cast<int64_t>(nowMs - startMs);
                         })),
      plant_(options.seed, options.timeScale, startMs),
      slave_(options, &state_),
      noise_(static_cast<uint64_t>(options.seed) ^ 0x6E6F697365ULL) {
  slave_.SetNoiseSource([this] { return static_cast<uint8_t>(noise_.Next()); });
}

std::unique_ptr<Monitor> Monitor::Create(const SimOptions& options, uint64_t startMs,
                                         HostClock hostClock, std::string* error) {
  std::unique_ptr<Monitor> monitor(new Monitor(options, startMs, std::move(hostClock)));
  monitor->plant_.Populate(monitor->state_, startMs);
  if (!options.loadFile.empty() &&
      !LoadSetupFile(monitor->state_.memory, options.loadFile, error)) {
    return nullptr;
  }
  monitor->state_.memory.system.setNodeAddress(static_cast<uint8_t>(options.node));
  monitor->state_.CountAlarms();
  return monitor;
}

void Monitor::Receive(const uint8_t* data, size_t size, uint64_t nowMs) {
  Advance(nowMs);
  slave_.Receive(data, size, nowMs);
}

size_t Monitor::Transmit(uint8_t* out, size_t max, uint64_t nowMs) {
  Advance(nowMs);
  return slave_.Transmit(out, max, nowMs);
}

int64_t Monitor::MsUntilTransmit(uint64_t nowMs) const { return slave_.MsUntilTransmit(nowMs); }

void Monitor::Advance(uint64_t nowMs) {
  plant_.Advance(state_, nowMs);
  slave_.Idle(nowMs);
}

bool Monitor::TakeRequest(const FramerEvent& frame, uint64_t nowMs) {
  Advance(nowMs);
  return slave_.TakeRequest(frame);
}

void Monitor::SetTrace(std::function<void(const std::string&)> trace) {
  slave_.SetTrace(std::move(trace));
}

}  // namespace sim
