#include "pc/serial_ports.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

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
  const char* defaultDevice;
  uint16_t base;
  int irq;
};
constexpr std::array<PortConfig, 2> kPorts{
    {{"COM1", "/dev/ttyS0", 0x3F8, 4}, {"COM2", "/dev/ttyS1", 0x2F8, 3}}};

std::array<std::unique_ptr<Uart>, 2> gUarts;
SimBackendFactory gSimFactory = nullptr;

std::string PortNameOf(const PortConfig& p, const std::optional<std::string>& named) {
  if (named) return *named;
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

PortName ParsePortName(const std::string& value) {
  PortName name;
  if (value.empty() || value == "none") return name;
  if (value == "sim") {
    name.kind = PortName::Kind::SIM;
    return name;
  }
  const bool rfc2217 = value.rfind("rfc2217:", 0) == 0;
  if (rfc2217 || value.rfind("tcp:", 0) == 0) {
    name.kind = rfc2217 ? PortName::Kind::RFC2217 : PortName::Kind::TCP;
    const std::string scheme = rfc2217 ? "rfc2217:" : "tcp:";
    const std::string usage = ": give it as " + scheme + "HOST:PORT";
    const std::string rest = value.substr(scheme.size());
    const size_t close = rest.rfind('[', 0) == 0 ? rest.find(']') : std::string::npos;
    bool hasPort = false;
    if (close != std::string::npos) {  // [::1]:4000
      name.host = rest.substr(1, close - 1);
      hasPort = rest.compare(close + 1, 1, ":") == 0;
      if (hasPort) name.port = rest.substr(close + 2);
    } else {
      const size_t colon = rest.rfind(':');
      name.host = colon == std::string::npos ? rest : rest.substr(0, colon);
      hasPort = colon != std::string::npos;
      if (hasPort) name.port = rest.substr(colon + 1);
    }
    // The server as the value names it, without its port.
    const std::string server =
        scheme + (name.host.find(':') != std::string::npos ? "[" + name.host + "]" : name.host);
    const bool digits = !name.port.empty() && name.port.size() <= 5 &&
                        std::all_of(name.port.begin(), name.port.end(),
                                    [](unsigned char c) { return std::isdigit(c); });
    if (name.host.empty()) {
      name.problem = value + " names no host" + usage;
    } else if (name.port.empty()) {
      name.problem = server + " names no port" + usage;
    } else if (!digits || std::stol(name.port) < 1 || std::stol(name.port) > 65535) {
      name.problem = value + ": the TCP port must be a number from 1 to 65535";
    }
    return name;
  }
  name.kind = PortName::Kind::DEVICE;
  struct stat st {};
  if (stat(value.c_str(), &st) == 0) {
    if (!S_ISCHR(st.st_mode)) name.problem = "cannot use " + value + ": it is not a serial device";
  } else if (errno == ENOENT && value.find('/') == std::string::npos) {
    // A name that is no path and no file here is more likely a misspelt port name ("SIM") than
    // a device in the working directory.
    name.problem = SerialOpenProblemText(value, ENOENT);
  }
  return name;
}

std::unique_ptr<SerialBackend> MakeSerialBackendFor(const std::string& portName) {
  const PortName name = ParsePortName(portName);
  if (!name.problem.empty()) return MakeUnusableSerialBackend(name.problem);
  switch (name.kind) {
    case PortName::Kind::NONE:
      return MakeNullSerialBackend();
    case PortName::Kind::SIM:
      if (gSimFactory) {
        if (auto backend = gSimFactory()) return backend;
      }
      return MakeNullSerialBackend();
    case PortName::Kind::TCP:
    case PortName::Kind::RFC2217:
      return MakeTcpSerialBackend(name.host, name.port, name.kind == PortName::Kind::RFC2217);
    case PortName::Kind::DEVICE:
      break;
  }
  return MakeTtySerialBackend(portName);
}

void InstallSerialHardware(const MachineOptions& options) {
  RemoveSerialHardware();
  for (size_t i = 0; i < kPorts.size(); ++i) {
    const PortConfig& p = kPorts[i];
    const std::string name = PortNameOf(p, i == 0 ? options.com1 : options.com2);
    Uart::ProblemHook hook;
    if (options.portProblemHook) {
      hook = [tell = options.portProblemHook,
              port = static_cast<int>(i)](const std::string& problem) { tell(port, problem); };
    }
    gUarts[i] =
        std::make_unique<Uart>(p.name, p.base, p.irq, MakeSerialBackendFor(name), std::move(hook));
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

std::vector<LineNote> TakeSerialPortNotes(int port) {
  if (port < 0 || port >= static_cast<int>(gUarts.size()) || !gUarts[port]) return {};
  return gUarts[port]->TakeNotes();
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
