// What a virtual UART is connected to on the host: a tty device, a raw TCP serial server, the
// simulated monitor in this process, or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

// The line as the driver programmed the UART (divisor latch and line control register).
struct LineSettings {
  uint32_t baud = 9600;
  int dataBits = 8;
  char parity = 'N';  // 'N', 'O', 'E', 'M', 'S'
  int stopBits = 1;
};

// Modem status bits as the UART's modem status register holds them.
inline constexpr uint8_t kModemCts = 0x10, kModemDsr = 0x20, kModemRi = 0x40, kModemDcd = 0x80;

class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  virtual void Configure(const LineSettings&) {}
  virtual void SetModemControl(bool /*dtr*/, bool /*rts*/) {}
  virtual uint8_t ModemStatus() { return kModemCts | kModemDsr | kModemDcd; }
  // Bytes the UART sent at nowMs.
  virtual void Write(const uint8_t* data, size_t size, uint64_t nowMs) = 0;
  // Bytes that have arrived by nowMs, at most max.
  virtual size_t Read(uint8_t* data, size_t max, uint64_t nowMs) = 0;
  // Host descriptor that becomes readable when bytes arrive, or −1.
  virtual int PollFd() const { return -1; }
  // Milliseconds until bytes fall due without a host event (the simulated monitor), or −1.
  virtual int64_t MsUntilDue(uint64_t) const { return -1; }
};

// Makes the in-process simulated monitor's backend; installed by the program's entry so that the
// virtual PC does not depend on the simulator.
using SimBackendFactory = std::unique_ptr<SerialBackend> (*)();
void SetSimBackendFactory(SimBackendFactory factory);

}  // namespace pc
