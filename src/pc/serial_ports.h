// The two UARTs of the virtual PC (COM1 at 0x3F8, IRQ 4; COM2 at 0x2F8, IRQ 3) and their host
// backends, chosen by KVT_COM1 and KVT_COM2: a device path, "sim" (the simulated monitor),
// "tcp:HOST:PORT" (a raw TCP serial server), or "" / "none" (nothing connected). Unset, they
// are /dev/ttyS0 and /dev/ttyS1, except on the virtual clock (tests), where an unset port has
// nothing connected, so that no test touches a serial port of the host it did not name.
#pragma once

#include <memory>
#include <string>

#include "pc/serial_backend.h"

namespace pc {

void InstallSerialHardware();
void RemoveSerialHardware();

// What is wrong with the connection of port 0 (COM1) or 1 (COM2): the port, the device and the
// reason ("COM1: cannot open /dev/ttyUSB0: Permission denied; …"); empty when all is well. The
// latest problem is kept here for the program's screens; it is also written once to stderr while
// no terminal front end is active.
std::string SerialPortProblem(int port);

// Whether port 0 or 1 is connected to something now. A device or server that is not open is
// tried at once; false when it still cannot be opened (SerialPortProblem says why). Nothing
// connected, the simulated monitor and a test's peer always are; so is a port the machine lacks.
bool SerialPortConnected(int port);

// Connects port 0 or 1 of the running machine to backend instead of what the environment named
// (a scripted peer, the simulated monitor). False when the machine has no such UART.
bool SetSerialBackendForTest(int port, std::unique_ptr<SerialBackend> backend);

}  // namespace pc
