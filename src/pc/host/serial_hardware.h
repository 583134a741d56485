// The two UARTs of the virtual PC (COM1 at 0x3F8, IRQ 4; COM2 at 0x2F8, IRQ 3) and their host
// backends, chosen by the machine's options (pc::MachineOptions::com1 and com2).
#pragma once

#include <memory>

#include "pc/machine.h"
#include "pc/serial_backend.h"

namespace pc {

// Makes both UARTs, connected to what options.com1 and options.com2 name, each telling its
// problems to options.portProblemHook.
void InstallSerialHardware(const MachineOptions& options);
void RemoveSerialHardware();

// Connects port 0 or 1 of the running machine to backend instead of what the options named
// (a test's peer, the simulated monitor). False when the machine has no such UART.
bool ConnectSerialBackend(int port, std::unique_ptr<SerialBackend> backend);

}  // namespace pc
