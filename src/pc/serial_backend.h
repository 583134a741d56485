// What a virtual UART is connected to on the host: a tty device, a TCP serial server (raw or
// telnet), the simulated monitor in this process, a test's peer, or nothing. One interface for
// all of them: an operation that a backend has nothing to do for (a modem line, a host
// descriptor, output held back, a connection that can fail) keeps its default.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/serial_ports.h"

namespace pc {

// The line as the driver programmed the UART (divisor latch and line control register).
struct LineSettings {
  uint32_t baud = 9600;
  int dataBits = 8;
  char parity = 'N';  // 'N', 'O', 'E', 'M', 'S'
  int stopBits = 1;
};

// Modem status bits as the UART's modem status register holds them.
inline constexpr uint8_t MODEM_CTS = 0x10, MODEM_DSR = 0x20, MODEM_RI = 0x40, MODEM_DCD = 0x80;

class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  virtual void Configure(const LineSettings&) {}
  virtual void SetModemControl(bool /*dtr*/, bool /*rts*/) {}
  virtual uint8_t ModemStatus() { return MODEM_CTS | MODEM_DSR | MODEM_DCD; }
  // Bytes the UART sent at nowMs.
  virtual void Write(const uint8_t* data, size_t size, uint64_t nowMs) = 0;
  // Bytes that have arrived by nowMs, at most max.
  virtual size_t Read(uint8_t* data, size_t max, uint64_t nowMs) = 0;
  // Host descriptor that becomes readable when bytes arrive, or −1.
  virtual int PollFd() const { return -1; }
  // poll() events to wait for on PollFd(): POLLIN, and POLLOUT while output is pending.
  virtual short PollEvents() const { return POLLIN; }
  // Milliseconds until bytes fall due without a host event (the simulated monitor), or −1.
  virtual int64_t MsUntilDue(uint64_t) const { return -1; }
  // False while the host cannot take more bytes: the UART's transmitter then stays busy.
  virtual bool CanWrite() const { return true; }
  // Sends the bytes held back since the last write to the host.
  virtual void FlushOutput() {}
  // A transaction starts: the device or server is opened now unless it is open, however
  // recently the last attempt failed (a connection under way gets up to a second to be made).
  // False when it is not open afterwards; Problem() says why.
  virtual bool OpenNow(uint64_t /*nowMs*/) { return true; }
  // Whether the device or server is open now (a connection under way counts): false after it
  // failed, was closed by the other end or went away, until it is opened again.
  virtual bool IsOpen() const { return true; }
  // What is wrong with the connection (the path and the reason), or empty when all is well.
  virtual std::string Problem() const { return {}; }
  // What the backend found out about the line since the last call (a telnet server), without the
  // port's name; each note is given once.
  virtual std::vector<LineNote> TakeNotes() { return {}; }
};

// Makes the in-process simulated monitor's backend; installed by the program's entry so that the
// virtual PC does not depend on the simulator.
using SimBackendFactory = std::unique_ptr<SerialBackend> (*)();
void SetSimBackendFactory(SimBackendFactory factory);

}  // namespace pc
