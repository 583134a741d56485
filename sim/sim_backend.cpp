#include "sim/sim_backend.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "pc/clock.h"
#include "sim/line.h"
#include "sim/monitor.h"
#include "sim/setup_loader.h"
#include "sim/wall_clock.h"

namespace sim {
namespace {

Monitor* gLastMonitor = nullptr;
std::string gError;

// The virtual PC's local date and time at the machine's millisecond atMs (the dynamics stamp
// their ticks with the moment each one stands for, which may lie a little before now).
int64_t MachineLocalMs(uint64_t atMs) {
  const pc::DateTime now = pc::Now();
  const int64_t civilNow =
      CivilMs({now.year, now.month, now.day, now.hour, now.minute, now.second}, now.millisecond);
  return civilNow - (static_cast<int64_t>(pc::NowMs()) - static_cast<int64_t>(atMs));
}

class SimBackend : public pc::SerialBackend {
 public:
  explicit SimBackend(std::unique_ptr<Line> line) : line_(std::move(line)) {
    gLastMonitor = &line_->At(0);
  }
  ~SimBackend() override {
    if (gLastMonitor == &line_->At(0)) gLastMonitor = nullptr;
  }

  void Write(const uint8_t* data, size_t size, uint64_t nowMs) override {
    line_->Receive(data, size, nowMs);
  }
  size_t Read(uint8_t* data, size_t max, uint64_t nowMs) override {
    return line_->Transmit(data, max, nowMs);
  }
  int64_t MsUntilDue(uint64_t nowMs) const override { return line_->MsUntilTransmit(nowMs); }

 private:
  std::unique_ptr<Line> line_;
};

}  // namespace

bool ReadSimBackendOptions(SimOptions* options, std::string* error) {
  const char* text = std::getenv("KVT_SIM_OPTIONS");
  SimOptions parsed;
  if (text && !ParseSimOptions(SplitOptionText(text), &parsed, error)) {
    *error = "KVT_SIM_OPTIONS: " + *error;
    return false;
  }
  if (parsed.pty || !parsed.device.empty() || !parsed.tcp.empty() || parsed.help ||
      parsed.version) {
    *error = "KVT_SIM_OPTIONS: --pty, --device, --tcp, --help and --version are for kvt-sim only";
    return false;
  }
  // A setup file the monitor cannot start from is a mistake in the switches too: without this,
  // the port would be silently left with nothing connected.
  if (!parsed.loadFile.empty()) {
    auto scratch = std::make_unique<MonitorMemory>();
    std::string reason;
    if (!LoadSetupFile(*scratch, parsed.loadFile, &reason)) {
      *error = "KVT_SIM_OPTIONS: --load: " + reason;
      return false;
    }
  }
  *options = parsed;
  return true;
}

std::unique_ptr<pc::SerialBackend> MakeSimBackend() {
  SimOptions options;
  gError.clear();
  if (!ReadSimBackendOptions(&options, &gError)) return nullptr;
  auto line = Line::Create(options, pc::NowMs(), MachineLocalMs, &gError);
  if (!line) return nullptr;
  if (options.trace) {
    line->SetTrace([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  }
  return std::make_unique<SimBackend>(std::move(line));
}

const std::string& SimBackendError() { return gError; }

Monitor* LastSimMonitor() { return gLastMonitor; }

}  // namespace sim
