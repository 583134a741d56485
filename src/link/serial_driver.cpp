#include "link/serial_driver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "pc/ports.h"
#include "pc/safe_point.h"

namespace {

// The 8259 interrupt controller: its command and mask ports, the end-of-interrupt command, and
// the vector of its line 0.
constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kPicEndOfInterrupt = 0x20;
constexpr uint8_t kPicFirstVector = 8;

// The UART's registers from its base port, and their bits.
constexpr uint16_t kUartData = 0;  // receive and transmit; divisor low byte with DLAB
constexpr uint16_t kUartIer = 1;   // interrupt enable; divisor high byte with DLAB
constexpr uint16_t kUartIir = 2;   // interrupt identification; FIFO control when written
constexpr uint16_t kUartLcr = 3;
constexpr uint16_t kUartMcr = 4;
constexpr uint16_t kUartLsr = 5;
constexpr uint16_t kUartMsr = 6;
constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrThrEmpty = 0x20;
// FIFOs on (what they hold kept: a byte pending at the open is read); IIR bits 6-7 set when a
// 16550's FIFOs are on.
constexpr uint8_t kFcrFifosOn = 0x01;
constexpr uint8_t kIirFifosOn = 0xC0;
constexpr uint8_t kMcrOut2 = 0x08;
constexpr uint8_t kMcrDtrRtsOut2 = 0x0B;
constexpr uint8_t kMcrDtrOut2 = 0x09;  // RTS dropped: the sender is stopped
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint16_t kMsrCtsDsr = 0x30;

// The services the driver calls: the BIOS's serial initialisation (AH 0) and DOS's vectors.
constexpr uint8_t kBiosSerialInterrupt = 0x14;
constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kDosSetVector = 0x25;
constexpr uint8_t kDosGetVector = 0x35;

// The built-in defaults of a port.
constexpr int16_t kDefaultBufferLast = 1000;
constexpr int16_t kDefaultHighWater = 900;
constexpr int16_t kDefaultLowWater = 100;
constexpr uint16_t kCom1BasePort = 0x3F8, kCom2BasePort = 0x2F8;
constexpr uint16_t kCom1Irq = 4, kCom2Irq = 3;
constexpr uint8_t kXonChar = 0x11, kXoffChar = 0x13;

// Tries of 1 ms for the transmitter to take a byte.
constexpr int kWriteTries = 5000;

struct BaudEntry {
  uint16_t baud;
  uint8_t bits;
};
// The BIOS knows no rate above 9600: 19200 is set up as 9600 and its divisor fixed afterwards.
constexpr BaudEntry kBaudTable[] = {{110, 0x00},  {150, 0x20},  {300, 0x40},
                                    {600, 0x60},  {1200, 0x80}, {2400, 0xA0},
                                    {4800, 0xC0}, {9600, 0xE0}, {19200, 0xE0}};
constexpr uint8_t kDivisor19200 = 6;  // 1.8432 MHz / (16 × 6)

bool ValidPort(int port) { return port >= 0 && port < SERIAL_PORT_COUNT; }

uint8_t IrqBit(const SerialPort& p) { return static_cast<uint8_t>(1u << p.irq); }

// Stores the byte the handler has just read (software flow control takes XON and XOFF).
void StoreReceivedByte(SerialPort& p) {
  p.storeByte = 1;
  if (p.flowMode == SERIAL_FLOW_SOFTWARE) {
    if (p.lastByte == p.xoffChar) {
      p.mayTransmit = 0;
      p.storeByte = 0;
    } else if (p.lastByte == p.xonChar) {
      p.mayTransmit = 1;
      p.storeByte = 0;
    }
  }
  if (!p.storeByte) return;
  p.buffer[p.head] = p.lastByte;
  p.head = static_cast<int16_t>(p.head >= p.bufferLast ? 0 : p.head + 1);
  // The buffer is not checked for room: head overtakes tail and the reads report the
  // overflow. The count stops at its maximum so that it cannot wrap round to "empty".
  if (p.count < INT16_MAX) ++p.count;
  if (p.count > p.highWater) {
    if (p.flowMode == SERIAL_FLOW_HARDWARE) {
      pc::OutPort(p.mcrPort, kMcrDtrOut2);
    } else if (p.flowMode == SERIAL_FLOW_SOFTWARE) {
      pc::OutPort(p.thrPort, p.xoffChar);
    }
    p.senderStopped = 1;
  }
}

// One receive interrupt: the byte in RBR, and with a FIFO every byte behind it.
void SerialInterrupt(SerialPort& p) {
  if (p.isOpen) {
    do {
      p.lastByte = pc::InPort(p.rbrPort);
      StoreReceivedByte(p);
    } while (p.hasFifo && (pc::InPort(p.lsrPort) & kLsrDataReady));
  }
  pc::OutPort(kPicCommandPort, kPicEndOfInterrupt);
}

void SerialInterruptPort0() { SerialInterrupt(gSerialPorts[0]); }
void SerialInterruptPort1() { SerialInterrupt(gSerialPorts[1]); }
constexpr pc::InterruptHandler kHandlers[SERIAL_PORT_COUNT] = {SerialInterruptPort0,
                                                               SerialInterruptPort1};

pc::FarAddress GetVectorThroughDos(uint8_t vector) {
  pc::CpuRegisters r;
  r.ax = static_cast<uint16_t>(kDosGetVector << 8 | vector);
  pc::SoftwareInterrupt(kDosInterrupt, r);
  return {r.es, r.bx};
}

void SetVectorThroughDos(uint8_t vector, pc::FarAddress address) {
  pc::CpuRegisters r;
  r.ax = static_cast<uint16_t>(kDosSetVector << 8 | vector);
  r.ds = address.segment;
  r.dx = address.offset;
  pc::SoftwareInterrupt(kDosInterrupt, r);
}

bool MayTransmit(const SerialPort& p) {
  switch (p.flowMode) {
    case SERIAL_FLOW_HARDWARE:
      return (pc::InPort(p.msrPort) & p.ctsMask) == p.ctsMask;
    case SERIAL_FLOW_SOFTWARE:
      return p.mayTransmit == 1;
    default:
      return true;
  }
}

// The sender stopped at the high-water mark may go on.
void ReleaseSender(int port) {
  SerialPort& p = gSerialPorts[port];
  if (p.flowMode == SERIAL_FLOW_HARDWARE) {
    pc::OutPort(p.mcrPort, kMcrDtrRtsOut2);
  } else if (p.flowMode == SERIAL_FLOW_SOFTWARE) {
    SerialWriteByte(port, p.xonChar, p.xonStatus);
  }
  p.senderStopped = 0;
}

// The BIOS's line initialisation byte for the settings (bits 0-1 data bits − 5, bit 2 two stop
// bits, bits 3-4 the parity, bits 5-7 the baud rate), or the code of the last failing check (data
// bits, stop bits, parity, baud, port).
uint16_t LineInitialisation(int port, uint16_t baud, int16_t parity, int16_t stopBits,
                            int16_t dataBits, uint8_t* init) {
  uint16_t status = SERIAL_OK;
  *init = 0;
  if (dataBits == 7 || dataBits == 8) {
    *init |= static_cast<uint8_t>(dataBits - 5);
  } else {
    status = SERIAL_BAD_DATA_BITS;
  }
  if (stopBits == 1 || stopBits == 2) {
    *init |= static_cast<uint8_t>((stopBits - 1) * 4);
  } else {
    status = SERIAL_BAD_STOP_BITS;
  }
  if (parity == SERIAL_PARITY_NONE || parity == SERIAL_PARITY_ODD || parity == SERIAL_PARITY_EVEN) {
    *init |= static_cast<uint8_t>(parity * 8);
  } else {
    status = SERIAL_BAD_PARITY;
  }
  bool baudFound = false;
  for (const BaudEntry& e : kBaudTable) {
    if (e.baud == baud) {
      *init |= e.bits;
      baudFound = true;
    }
  }
  if (!baudFound) status = SERIAL_BAD_BAUD;
  if (!ValidPort(port)) status = SERIAL_BAD_PORT;
  return status;
}

// The receive ring of bufferLast + 1 bytes, or null when it cannot be had.
uint8_t* AllocateBuffer(const SerialPort& p) {
  if (p.bufferLast < 0) return nullptr;
  return new (std::nothrow) uint8_t[static_cast<std::size_t>(p.bufferLast) + 1];
}

void InitialiseThroughBios(int port, uint8_t lineInit) {
  pc::CpuRegisters bios;
  bios.ax = lineInit;  // AH 0: initialise
  bios.dx = static_cast<uint16_t>(port);
  pc::SoftwareInterrupt(kBiosSerialInterrupt, bios);
}

void SetRegisterPorts(SerialPort& p) {
  p.thrPort = static_cast<uint16_t>(p.basePort + kUartData);
  p.fcrPort = static_cast<uint16_t>(p.basePort + kUartIir);
  p.rbrPort = static_cast<uint16_t>(p.basePort + kUartData);
  p.ierPort = static_cast<uint16_t>(p.basePort + kUartIer);
  p.lcrPort = static_cast<uint16_t>(p.basePort + kUartLcr);
  p.mcrPort = static_cast<uint16_t>(p.basePort + kUartMcr);
  p.lsrPort = static_cast<uint16_t>(p.basePort + kUartLsr);
  p.msrPort = static_cast<uint16_t>(p.basePort + kUartMsr);
}

// The port's handler into vector irq + 8, the vector's old address kept for the close.
void InstallHandler(int port) {
  SerialPort& p = gSerialPorts[port];
  const uint8_t vector = static_cast<uint8_t>(kPicFirstVector + p.irq);
  p.savedVector = GetVectorThroughDos(vector);
  SetVectorThroughDos(vector, pc::HandlerAddress(kHandlers[port]));
}

// With interrupts off: the UART's pending status and data read away, the record made ready with
// its empty buffer, the port's line unmasked at the 8259, then the receive interrupt, OUT2, DTR
// and RTS switched on.
void StartReceiving(SerialPort& p, uint8_t* buffer) {
  pc::OutPort(p.lcrPort, pc::InPort(p.lcrPort) & ~kLcrDlab);
  // A 16550 hands the handler all it has received at once: its FIFOs are switched on, and an
  // older UART, whose IIR never shows them on, is served a byte an interrupt.
  pc::OutPort(p.fcrPort, kFcrFifosOn);
  p.hasFifo = (pc::InPort(p.fcrPort) & kIirFifosOn) == kIirFifosOn;
  pc::InPort(p.lsrPort);
  pc::InPort(p.rbrPort);
  // The record is ready before the interrupt line is enabled, so that no byte arriving from
  // now on is missed by the handler.
  p.buffer = buffer;
  p.head = p.tail = p.count = 0;
  p.senderStopped = 0;
  p.mayTransmit = 1;
  p.isOpen = 1;
  p.savedPicMask = pc::InPort(kPicMaskPort);
  pc::OutPort(kPicMaskPort, static_cast<uint8_t>(p.savedPicMask & ~IrqBit(p)));

  pc::OutPort(p.ierPort, kIerReceivedData);
  pc::OutPort(p.mcrPort, pc::InPort(p.mcrPort) | kMcrOut2);
  pc::OutPort(p.mcrPort, kMcrDtrRtsOut2);
}

// The BIOS set 19200 up as 9600: the divisor latch gets the right divisor, the line control
// register its value back.
void SetDivisor19200(const SerialPort& p) {
  const uint8_t lineControl = pc::InPort(p.lcrPort);
  pc::Delay(1);
  pc::OutPort(p.lcrPort, kLcrDlab);
  pc::Delay(1);
  pc::OutPort(static_cast<uint16_t>(p.basePort + kUartData), kDivisor19200);
  pc::Delay(1);
  pc::OutPort(static_cast<uint16_t>(p.basePort + kUartIer), 0);
  pc::Delay(1);
  pc::OutPort(p.lcrPort, lineControl);
}

}  // namespace

SerialPort SerialPortDefaults(int port) {
  SerialPort p{};
  p.bufferLast = kDefaultBufferLast;
  p.highWater = kDefaultHighWater;
  p.lowWater = kDefaultLowWater;
  p.ctsMask = kMsrCtsDsr;
  p.flowMode = SERIAL_FLOW_HARDWARE;
  p.basePort = port == 1 ? kCom2BasePort : kCom1BasePort;
  p.irq = port == 1 ? kCom2Irq : kCom1Irq;
  p.xonChar = kXonChar;
  p.xoffChar = kXoffChar;
  return p;
}

SerialPort gSerialPorts[SERIAL_PORT_COUNT] = {SerialPortDefaults(0), SerialPortDefaults(1)};

void SerialSetBuffer(int port, int16_t bufferLast, int16_t highWater, int16_t lowWater) {
  if (!ValidPort(port)) return;
  // The buffer of an open port has the old size: the port is closed properly, not just marked.
  SerialClose(port);
  SerialPort& p = gSerialPorts[port];
  p.bufferLast = bufferLast;
  p.highWater = highWater;
  p.lowWater = lowWater;
  p.isOpen = 0;
}

void SerialSetFlowControl(int port, uint16_t mode) {
  if (ValidPort(port)) gSerialPorts[port].flowMode = mode;
}

void SerialSetPort(int port, uint16_t basePort, uint16_t irq) {
  if (!ValidPort(port)) return;
  gSerialPorts[port].basePort = basePort;
  if (irq <= 7) gSerialPorts[port].irq = irq;
}

void SerialSetCtsMask(int port, uint16_t mask) {
  if (ValidPort(port)) gSerialPorts[port].ctsMask = mask;
}

void SerialSetXonXoff(int port, uint8_t xon, uint8_t xoff) {
  if (!ValidPort(port)) return;
  gSerialPorts[port].xonChar = xon;
  gSerialPorts[port].xoffChar = xoff;
}

void SerialOpen(int port, uint16_t baud, int16_t parity, int16_t stopBits, int16_t dataBits,
                uint16_t& status) {
  uint8_t lineInit = 0;
  status = LineInitialisation(port, baud, parity, stopBits, dataBits, &lineInit);
  if (status != SERIAL_OK) return;
  SerialPort& p = gSerialPorts[port];
  // The buffer comes first: a failure leaves everything as it was, and the handler never runs
  // without its buffer.
  uint8_t* buffer = AllocateBuffer(p);
  if (!buffer) {
    status = SERIAL_NO_BUFFER;
    return;
  }
  SerialClose(port);
  InitialiseThroughBios(port, lineInit);
  SetRegisterPorts(p);
  InstallHandler(port);
  pc::DisableInterrupts();
  StartReceiving(p, buffer);
  if (baud >= 19200) SetDivisor19200(p);
  pc::EnableInterrupts();
}

void SerialClose(int port) {
  if (!ValidPort(port) || !gSerialPorts[port].isOpen) return;
  SerialPort& p = gSerialPorts[port];
  pc::DisableInterrupts();
  // Only the port's own line goes back to how it was; the other lines (the other serial port's
  // too) stay as they are now.
  const uint8_t bit = IrqBit(p);
  const uint8_t mask = pc::InPort(kPicMaskPort);
  pc::OutPort(kPicMaskPort, static_cast<uint8_t>((mask & ~bit) | (p.savedPicMask & bit)));
  pc::OutPort(p.lcrPort, pc::InPort(p.lcrPort) & ~kLcrDlab);
  pc::OutPort(p.ierPort, 0);
  pc::OutPort(p.mcrPort, 0);
  if (p.hasFifo) pc::OutPort(p.fcrPort, 0);
  SetVectorThroughDos(static_cast<uint8_t>(kPicFirstVector + p.irq), p.savedVector);
  p.isOpen = 0;
  pc::EnableInterrupts();
  delete[] p.buffer;
  p.buffer = nullptr;
}

void SerialFlush(int port) {
  if (!ValidPort(port)) return;
  SerialPort& p = gSerialPorts[port];
  p.head = p.tail = p.count = 0;
  // The count is now below every low-water mark: a stopped sender would otherwise wait for an
  // XON (or RTS) that no read will give.
  if (p.isOpen && p.senderStopped) ReleaseSender(port);
}

void SerialReadByte(int port, uint8_t& byte, uint16_t& status) {
  if (!ValidPort(port) || !gSerialPorts[port].isOpen) {
    status = SERIAL_NOT_OPEN;
    return;
  }
  SerialPort& p = gSerialPorts[port];
  // More than bufferLast + 1 bytes unread: head has overtaken tail and bytes were lost. Exactly
  // bufferLast + 1 is a full buffer whose bytes are all there: they are read.
  if (p.count > p.bufferLast + 1) {
    status = SERIAL_OVERFLOW;
    return;
  }
  if (p.count == 0) {
    status = SERIAL_NO_BYTE;
    return;
  }
  byte = p.buffer[p.tail];
  p.tail = static_cast<int16_t>(p.tail >= p.bufferLast ? 0 : p.tail + 1);
  --p.count;
  if (p.senderStopped == 1 && p.count < p.lowWater) ReleaseSender(port);
  status = SERIAL_OK;
}

int SerialReadBytes(int port, uint8_t* bytes, int max, uint16_t& status) {
  if (!ValidPort(port) || !gSerialPorts[port].isOpen || max <= 0) {
    SerialReadByte(port, *bytes, status);  // the status of a port that gives none
    return status == SERIAL_OK ? 1 : 0;
  }
  SerialPort& p = gSerialPorts[port];
  if (p.count > p.bufferLast + 1 || p.count == 0) {
    SerialReadByte(port, *bytes, status);  // overflow, or no byte
    return 0;
  }
  // Up to the end of the ring, then from its start.
  int taken = 0;
  while (taken < max && p.count > 0) {
    const int run = std::min({max - taken, static_cast<int>(p.count), p.bufferLast + 1 - p.tail});
    std::memcpy(bytes + taken, p.buffer + p.tail, static_cast<size_t>(run));
    taken += run;
    p.tail = static_cast<int16_t>(p.tail + run > p.bufferLast ? 0 : p.tail + run);
    p.count = static_cast<int16_t>(p.count - run);
  }
  if (p.senderStopped == 1 && p.count < p.lowWater) ReleaseSender(port);
  status = SERIAL_OK;
  return taken;
}

void SerialWriteByte(int port, uint8_t byte, uint16_t& status) {
  if (!ValidPort(port) || !gSerialPorts[port].isOpen) {
    status = SERIAL_NOT_OPEN;
    return;
  }
  SerialPort& p = gSerialPorts[port];
  pc::OutPort(p.mcrPort, kMcrDtrRtsOut2);
  for (int tries = 0; tries < kWriteTries; ++tries) {
    if (MayTransmit(p) && (pc::InPort(p.lsrPort) & kLsrThrEmpty)) {
      pc::DisableInterrupts();
      pc::OutPort(p.thrPort, byte);
      pc::EnableInterrupts();
      status = SERIAL_OK;
      return;
    }
    pc::Delay(1);
  }
  status = SERIAL_WRITE_TIMEOUT;
}
