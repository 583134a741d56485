#include "pc/serial_ports.h"

#include <array>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/host/serial_hardware.h"
#include "pc/host/serial_host.h"
#include "pc/host/services.h"
#include "pc/host/uart.h"
#include "pc/memory.h"

namespace pc {
namespace {

struct PortConfig {
  const char* name;
  const char* variable;
  const char* defaultDevice;
  uint16_t base;
  int irq;
};
constexpr std::array<PortConfig, 2> kPorts{
    {{"COM1", "KVT_COM1", "/dev/ttyS0", 0x3F8, 4}, {"COM2", "KVT_COM2", "/dev/ttyS1", 0x2F8, 3}}};

std::array<std::unique_ptr<Uart>, 2> gUarts;
SimBackendFactory gSimFactory = nullptr;

std::string PortNameOf(const PortConfig& p) {
  if (const char* value = std::getenv(p.variable)) return value;
  return OnVirtualClock() ? std::string("none") : std::string(p.defaultDevice);
}

// The UART that the BIOS data area names for port number n (0-3), or null.
Uart* BiosPort(int n) {
  if (n < 0 || n > 3) return nullptr;
  const uint16_t base = PeekWord16(BIOS_DATA_SEGMENT, static_cast<uint16_t>(2 * n));
  for (auto& u : gUarts) {
    if (u && u->Base() == base) return u.get();
  }
  return nullptr;
}

}  // namespace

void SetSimBackendFactory(SimBackendFactory factory) { gSimFactory = factory; }

std::unique_ptr<SerialBackend> MakeSerialBackendFor(const std::string& portName) {
  if (portName.empty() || portName == "none") return MakeNullSerialBackend();
  if (portName == "sim") {
    if (gSimFactory) {
      if (auto backend = gSimFactory()) return backend;
    }
    return MakeNullSerialBackend();
  }
  if (portName.rfind("tcp:", 0) == 0) {
    const std::string rest = portName.substr(4);
    std::string host, port;
    const size_t close = rest.rfind('[', 0) == 0 ? rest.find(']') : std::string::npos;
    if (close != std::string::npos) {  // [::1]:4000
      host = rest.substr(1, close - 1);
      if (rest.compare(close + 1, 1, ":") == 0) port = rest.substr(close + 2);
    } else {
      const size_t colon = rest.rfind(':');
      host = colon == std::string::npos ? rest : rest.substr(0, colon);
      if (colon != std::string::npos) port = rest.substr(colon + 1);
    }
    return MakeTcpSerialBackend(host, port);
  }
  return MakeTtySerialBackend(portName);
}

void InstallSerialHardware(bool problemsOnStderr) {
  RemoveSerialHardware();
  for (size_t i = 0; i < kPorts.size(); ++i) {
    const PortConfig& p = kPorts[i];
    gUarts[i] = std::make_unique<Uart>(p.name, p.base, p.irq, MakeSerialBackendFor(PortNameOf(p)),
                                       problemsOnStderr);
  }
}

void RemoveSerialHardware() {
  for (auto& u : gUarts) u.reset();
}

std::string SerialPortProblem(int port) {
  if (port < 0 || port >= static_cast<int>(gUarts.size()) || !gUarts[port]) return {};
  return gUarts[port]->Problem();
}

bool SerialPortConnected(int port) {
  if (port < 0 || port >= static_cast<int>(gUarts.size()) || !gUarts[port]) return true;
  return gUarts[port]->OpenNow();
}

bool SerialPortOpen(int port) {
  if (port < 0 || port >= static_cast<int>(gUarts.size()) || !gUarts[port]) return true;
  return gUarts[port]->BackendOpen();
}

bool ConnectSerialBackend(int port, std::unique_ptr<SerialBackend> backend) {
  if (port < 0 || port >= static_cast<int>(gUarts.size()) || !gUarts[port]) return false;
  gUarts[port]->ReplaceBackend(std::move(backend));
  return true;
}

// int 14h. Function 0 initialises the port DX with the byte in AL (bits 7-5 the rate 110 … 9600,
// bits 4-3 the parity, bit 2 the stop bits, bits 1-0 the data bits); functions 0 and 3 answer
// the line status in AH and the modem status in AL. A port that is not there answers a time-out.
void SerialBiosService(CpuRegisters& regs) {
  static constexpr uint16_t kDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
  Uart* uart = BiosPort(regs.dx);
  if (!uart) {
    regs.ax = 0x8000;
    return;
  }
  const uint16_t base = uart->Base();
  switch (regs.ah()) {
    case 0x00: {
      const uint16_t divisor = kDivisors[regs.al() >> 5];
      uart->Out(static_cast<uint16_t>(base + UART_LCR), LCR_DLAB);
      uart->Out(static_cast<uint16_t>(base + UART_DATA), static_cast<uint8_t>(divisor));
      uart->Out(static_cast<uint16_t>(base + UART_IER), static_cast<uint8_t>(divisor >> 8));
      uart->Out(static_cast<uint16_t>(base + UART_LCR), regs.al() & 0x1F);
      [[fallthrough]];
    }
    case 0x03:
      regs.SetAh(uart->LineStatus());
      regs.SetAl(uart->ModemStatus());
      break;
    default:
      regs.ax = 0x8000;  // sending and receiving through the BIOS are not provided
      break;
  }
}

}  // namespace pc
