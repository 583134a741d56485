// The one way the toolkit and the file primitives call a BIOS or DOS software interrupt.
#pragma once

#include <cstdint>

// Twelve 16-bit words; each 8-bit register uses the low byte of its own word. A DS or ES of 0
// leaves that segment register unchanged.
struct InterruptRegs {
  uint16_t ds = 0, es = 0, si = 0, di = 0;
  uint16_t ah = 0, al = 0, bh = 0, bl = 0, ch = 0, cl = 0, dh = 0, dl = 0;
};

// 0 when the service returned with carry clear; with carry set the AX it returned, or 99 when
// that was 0. Number 0 is refused (result 0, nothing called). out may be the same record as in.
int CallInterrupt(int number, const InterruptRegs* in, InterruptRegs* out);
