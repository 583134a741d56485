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

}  // namespace

std::unique_ptr<SerialBackend> MakeNullSerialBackend() {
  return std::make_unique<NullSerialBackend>();
}

}  // namespace pc
