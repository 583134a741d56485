// The two UARTs of the virtual PC (COM1 at 0x3F8, IRQ 4; COM2 at 0x2F8, IRQ 3) and their host
// backends, chosen by KVT_COM1 and KVT_COM2: a device path, "sim" (the simulated monitor),
// "tcp:HOST:PORT" (a raw TCP serial server), or "" / "none" (nothing connected). Unset, they
// are /dev/ttyS0 and /dev/ttyS1, except on the virtual clock (tests), where an unset port has
// nothing connected, so that no test touches a serial port of the host it did not name.
#pragma once

#include <memory>

#include "pc/serial_backend.h"

namespace pc {

// problemsOnStderr: a port's problem is also written to stderr while no terminal front end is
// active (Uart).
void InstallSerialHardware(bool problemsOnStderr = true);
void RemoveSerialHardware();

// Connects port 0 or 1 of the running machine to backend instead of what the environment named
// (a test's peer, the simulated monitor). False when the machine has no such UART.
bool ConnectSerialBackend(int port, std::unique_ptr<SerialBackend> backend);

}  // namespace pc
