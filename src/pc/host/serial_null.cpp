#include "pc/host/serial_host.h"

namespace pc {
namespace {

class NullSerialBackend final : public SerialBackend {
 public:
  void Write(const uint8_t*, size_t, uint64_t) override {}
  size_t Read(uint8_t*, size_t, uint64_t) override { return 0; }
  // Nothing is connected: no carrier, no clear-to-send.
  uint8_t ModemStatus() override { return 0; }
};

// A port name that can name no port: nothing is connected, and the problem says why.
class UnusableSerialBackend final : public SerialBackend {
 public:
  explicit UnusableSerialBackend(std::string problem) : problem_(std::move(problem)) {}
  void Write(const uint8_t*, size_t, uint64_t) override {}
  size_t Read(uint8_t*, size_t, uint64_t) override { return 0; }
  uint8_t ModemStatus() override { return 0; }
  bool OpenNow(uint64_t) override { return false; }
  std::string Problem() const override { return problem_; }

 private:
  std::string problem_;
};

}  // namespace

std::unique_ptr<SerialBackend> MakeNullSerialBackend() {
  return std::make_unique<NullSerialBackend>();
}

std::unique_ptr<SerialBackend> MakeUnusableSerialBackend(const std::string& problem) {
  return std::make_unique<UnusableSerialBackend>(problem);
}

}  // namespace pc
