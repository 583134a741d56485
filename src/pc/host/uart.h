// A virtual 8250/16450 UART on the I/O ports base … base + 7, connected to a host backend.
//
// Received bytes wait in a host-side queue behind the receive buffer register and move into it one
// at a time: reading RBR takes the next byte, so no byte is lost while the program has not read
// RBR, and each byte raises the interrupt line again (when IER bit 0 and OUT2 are set), so one
// safe point drains a whole burst through the program's handler. Bytes written to THR go to the
// backend at once; the transmitter is empty unless the backend cannot take more bytes. Reading
// the line status register is a safe point. Loopback mode (MCR bit 4) is not emulated.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "pc/ports.h"
#include "pc/safe_point.h"
#include "pc/serial_backend.h"

namespace pc {

// Register offsets from the base address.
inline constexpr uint16_t UART_DATA = 0;  // RBR / THR, divisor low byte with DLAB
inline constexpr uint16_t UART_IER = 1;   // interrupt enable, divisor high byte with DLAB
inline constexpr uint16_t UART_IIR = 2;
inline constexpr uint16_t UART_LCR = 3;
inline constexpr uint16_t UART_MCR = 4;
inline constexpr uint16_t UART_LSR = 5;
inline constexpr uint16_t UART_MSR = 6;
inline constexpr uint16_t UART_SCRATCH = 7;

inline constexpr uint8_t LCR_DLAB = 0x80;
inline constexpr uint8_t MCR_DTR = 0x01, MCR_RTS = 0x02, MCR_OUT2 = 0x08;
inline constexpr uint8_t LSR_DATA_READY = 0x01, LSR_OVERRUN = 0x02, LSR_THR_EMPTY = 0x20,
                         LSR_TX_EMPTY = 0x40;
inline constexpr uint8_t IER_RECEIVE = 0x01, IER_TRANSMIT = 0x02, IER_LINE = 0x04, IER_MODEM = 0x08;

// The input clock of the baud generator divided by 16.
inline constexpr uint32_t UART_BASE_BAUD = 115200;

// The line settings that a divisor and a line control value select (the divisor 0 counts as
// 65536).
LineSettings LineSettingsOf(uint16_t divisor, uint8_t lineControl);

class Uart final : public PortDevice, public SafePointClient {
 public:
  // Told each time the problem changes (Problem(), empty when it is gone).
  using ProblemHook = std::function<void(const std::string& problem)>;
  // name: "COM1" …, used in problem reports. problemHook: told of the problems (may be null).
  Uart(std::string name, uint16_t base, int irq, std::unique_ptr<SerialBackend> backend,
       ProblemHook problemHook = {});
  ~Uart() override;
  Uart(const Uart&) = delete;
  Uart& operator=(const Uart&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  int PollFd() const override;
  short PollEvents() const override;
  void Polled(short revents) override;
  bool Service(uint64_t nowMs) override;
  int64_t MsUntilDue(uint64_t nowMs) const override;
  void BeforeWait() override;

  void ReplaceBackend(std::unique_ptr<SerialBackend> backend);
  // The host device or server opened now if it is not open; false when it still is not (the
  // problem says why). A backend that is no host device is always open.
  bool OpenNow();
  // Whether the host device or server is open now (nothing is tried).
  bool BackendOpen() const { return !backend_ || backend_->IsOpen(); }

  // The status registers as the BIOS reads them (no safe point, nothing cleared).
  uint8_t LineStatus() const;
  uint8_t ModemStatus();
  uint16_t Base() const { return base_; }
  // What is wrong with the backend's connection, "COM1: …", or empty.
  const std::string& Problem() const { return problem_; }
  // The backend's notes on the line since the last call, each as "COM1: NOTE".
  std::vector<LineNote> TakeNotes();

 private:
  void LoadReceiveBuffer();
  void RaiseIfPending();
  void ApplyLineSettings();
  void ApplyModemControl();
  void TakeProblem();
  uint8_t ReadModemStatus();

  std::string name_;
  ProblemHook problemHook_;
  uint16_t base_;
  int irq_;
  std::unique_ptr<SerialBackend> backend_;

  std::deque<uint8_t> queue_;  // arrived bytes not yet in RBR
  bool descriptorReady_ = false;  // the last poll reported something on the backend's descriptor
  uint8_t rbr_ = 0;
  bool dataReady_ = false;
  bool overrun_ = false;
  bool transmitInterrupt_ = false;  // THR-empty interrupt waiting for an IIR read or a THR write
  uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, scratch_ = 0;
  uint8_t divisorLow_ = 12, divisorHigh_ = 0;  // 9600 baud, as the BIOS leaves a port
  uint8_t modemLines_ = 0;                     // MSR bits 4-7 as last read
  uint8_t modemDeltas_ = 0;                    // MSR bits 0-3
  LineSettings configured_{};
  bool haveConfigured_ = false;
  bool haveModemControl_ = false;
  bool lastDtr_ = false, lastRts_ = false;
  std::string backendProblem_;
  std::string problem_;
};

}  // namespace pc
