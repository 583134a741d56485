#include "tui/screen/interrupt_call.h"

#include "pc/cpu.h"

int CallInterrupt(int number, const InterruptRegs* in, InterruptRegs* out) {
  if (number == 0) return 0;
  pc::CpuRegisters r;
  r.ax = static_cast<uint16_t>(((in->ah & 0xFF) << 8) | (in->al & 0xFF));
  r.bx = static_cast<uint16_t>(((in->bh & 0xFF) << 8) | (in->bl & 0xFF));
  r.cx = static_cast<uint16_t>(((in->ch & 0xFF) << 8) | (in->cl & 0xFF));
  r.dx = static_cast<uint16_t>(((in->dh & 0xFF) << 8) | (in->dl & 0xFF));
  r.si = in->si;
  r.di = in->di;
  r.ds = in->ds;
  r.es = in->es;
  pc::SoftwareInterrupt(static_cast<uint8_t>(number), r);
  *out = InterruptRegs{r.ds, r.es, r.si, r.di, r.ah(), r.al(), r.bh(), r.bl(),
                       r.ch(), r.cl(), r.dh(), r.dl()};
  if (!r.carry) return 0;
  return r.ax != 0 ? r.ax : 99;
}
