// The interrupt-driven driver of the PC's two serial ports, COM1 (port 0) and COM2 (port 1), each
// an 8250/16450 UART or a 16550, whose FIFOs it uses. An interrupt handler takes received bytes
// (with a FIFO all that have come) into the port's ring buffer; the
// program reads them from it by polling and sends one byte at a time by polling the transmitter.
// Flow control: 0 none, 1 hardware (RTS/CTS), 2 software (XON/XOFF).
#pragma once

#include <cstdint>

#include "pc/cpu.h"

inline constexpr int SERIAL_PORT_COUNT = 2;

// Status codes of the operations.
inline constexpr uint16_t SERIAL_OK = 0;
inline constexpr uint16_t SERIAL_BAD_PORT = 1;       // port number not 0 or 1
inline constexpr uint16_t SERIAL_BAD_BAUD = 2;       // baud rate not in the table
inline constexpr uint16_t SERIAL_BAD_PARITY = 3;     // parity not 0, 1 or 3
inline constexpr uint16_t SERIAL_BAD_STOP_BITS = 4;  // stop bits not 1 or 2
inline constexpr uint16_t SERIAL_BAD_DATA_BITS = 5;  // data bits not 7 or 8
inline constexpr uint16_t SERIAL_NO_BYTE = 6;        // no byte waiting
inline constexpr uint16_t SERIAL_OVERFLOW = 7;       // more bytes arrived than the buffer holds
inline constexpr uint16_t SERIAL_WRITE_TIMEOUT = 8;  // transmitter not free within 5000 ms
inline constexpr uint16_t SERIAL_NO_BUFFER = 9;      // the receive buffer cannot be allocated
inline constexpr uint16_t SERIAL_NOT_OPEN = 10;      // port not open

inline constexpr int16_t SERIAL_PARITY_NONE = 0;
inline constexpr int16_t SERIAL_PARITY_ODD = 1;
inline constexpr int16_t SERIAL_PARITY_EVEN = 3;

inline constexpr uint16_t SERIAL_FLOW_NONE = 0;
inline constexpr uint16_t SERIAL_FLOW_HARDWARE = 1;
inline constexpr uint16_t SERIAL_FLOW_SOFTWARE = 2;

struct SerialPort {
  uint8_t* buffer;             // receive ring, bufferLast + 1 bytes while the port is open
  pc::FarAddress savedVector;  // vector irq + 8 before the open
  int16_t head;                // where the handler stores the next byte
  int16_t tail;                // the next byte to read
  int16_t count;               // bytes stored and not yet read
  int16_t bufferLast;          // highest buffer index
  int16_t highWater;           // count above it: the handler stops the sender
  int16_t lowWater;            // a read bringing count below it releases the sender
  uint16_t ctsMask;            // modem status bits needed to send in hardware flow control
  uint16_t flowMode;
  uint16_t basePort;
  uint16_t irq;  // line at the 8259 (0-7); the vector is irq + 8
  uint16_t thrPort, rbrPort, ierPort, fcrPort, lcrPort, mcrPort, lsrPort, msrPort;
  uint16_t hasFifo;        // a 16550 whose FIFOs are on: the handler reads while data is ready
  uint16_t xonStatus;      // status of the last XON that a read sent
  uint16_t senderStopped;  // 1 after the handler stopped the sender at the high-water mark
  uint16_t mayTransmit;    // software flow control: 1 after XON (and at open), 0 after XOFF
  uint16_t isOpen;
  uint16_t storeByte;     // the handler's decision for the current byte
  uint16_t savedPicMask;  // the 8259 mask register at open
  uint8_t xonChar;
  uint8_t xoffChar;
  uint8_t lastByte;  // the byte the handler has just read
};

// The records of COM1 and COM2. The handler and the program share them: the handler runs only
// at the virtual PC's safe points, between two of the program's operations.
extern SerialPort gSerialPorts[SERIAL_PORT_COUNT];

// The built-in defaults of port 0 or 1: a 1001-byte buffer (high water 900, low water 100),
// CTS and DSR needed, hardware flow control, 0x3F8 / IRQ 4 or 0x2F8 / IRQ 3, XON 0x11, XOFF 0x13.
SerialPort SerialPortDefaults(int port);

// Sets the buffer size and the water marks; the port is closed (if it was open) and must be
// opened afterwards.
void SerialSetBuffer(int port, int16_t bufferLast, int16_t highWater, int16_t lowWater);
void SerialSetFlowControl(int port, uint16_t mode);
// An interrupt line outside 0-7 (the 8259's lines) is refused and the old one kept.
void SerialSetPort(int port, uint16_t basePort, uint16_t irq);
void SerialSetCtsMask(int port, uint16_t mask);
void SerialSetXonXoff(int port, uint8_t xon, uint8_t xoff);

// Programs the UART (baud 110 … 19200, parity 0 none / 1 odd / 3 even, 1 or 2 stop bits, 7 or 8
// data bits), allocates the buffer and installs the interrupt handler. An argument outside its
// table gives the code of the last failing check (data bits, stop bits, parity, baud, port), a
// buffer that cannot be allocated (bufferLast below 0) SERIAL_NO_BUFFER, and changes nothing.
// An open port is closed first.
void SerialOpen(int port, uint16_t baud, int16_t parity, int16_t stopBits, int16_t dataBits,
                uint16_t& status);
// Undoes SerialOpen: the interrupt line, the UART, the vector, the buffer.
void SerialClose(int port);
// Throws away every unread byte (and releases a sender stopped at the high-water mark).
void SerialFlush(int port);
// Takes one byte from the buffer, never waits: SERIAL_OK, SERIAL_NO_BYTE, SERIAL_OVERFLOW (until
// SerialFlush) or SERIAL_NOT_OPEN.
void SerialReadByte(int port, uint8_t& byte, uint16_t& status);
// Takes up to max bytes from the buffer at once, never waits: the bytes taken (0 with the status
// SerialReadByte would give when none is), status SERIAL_OK when any were.
int SerialReadBytes(int port, uint8_t* bytes, int max, uint16_t& status);
// Sends one byte, waiting up to 5000 ms for the transmitter (and the flow control):
// SERIAL_OK, SERIAL_WRITE_TIMEOUT or SERIAL_NOT_OPEN.
void SerialWriteByte(int port, uint8_t byte, uint16_t& status);
