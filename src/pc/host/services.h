// The BIOS, DOS and driver services behind the software interrupts (internal to the virtual PC).
// A service that answers true was a poll that found nothing: its safe point may wait.
#pragma once

#include "pc/cpu.h"

namespace pc {

void VideoBiosService(CpuRegisters& regs);     // int 10h
void SerialBiosService(CpuRegisters& regs);    // int 14h
bool KeyboardBiosService(CpuRegisters& regs);  // int 16h
bool DosService(CpuRegisters& regs);           // int 21h
void MouseDriverService(CpuRegisters& regs);   // int 33h

}  // namespace pc
