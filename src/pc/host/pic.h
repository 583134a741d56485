// The 8259 interrupt controller of the virtual PC: mask register at 0x21, end-of-interrupt at 0x20,
// edge-triggered request lines 0-7 whose handlers stand in vectors 8-15.
#pragma once

namespace pc {

// A device's request line went up: the request waits until it is delivered.
void RaiseIrq(int irq);

// Delivers the waiting, unmasked requests to their vectors' handlers while the interrupt flag is
// set (called by the safe points). A handler runs with the flag clear.
void DeliverInterrupts();

void InstallInterruptController();
void RemoveInterruptController();

}  // namespace pc
