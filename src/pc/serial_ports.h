// The two UARTs of the virtual PC (COM1 at 0x3F8, IRQ 4; COM2 at 0x2F8, IRQ 3) and their host
// backends, chosen by KVT_COM1 and KVT_COM2.
#pragma once

namespace pc {

void InstallSerialHardware();
void RemoveSerialHardware();

}  // namespace pc
