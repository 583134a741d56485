#include "pc/serial_ports.h"

#include "pc/services.h"

namespace pc {

// No UART yet: the ports float and the BIOS service reports a timed-out line.
void InstallSerialHardware() {}
void RemoveSerialHardware() {}

void SerialBiosService(CpuRegisters& regs) { regs.ax = 0x8000; }

}  // namespace pc
