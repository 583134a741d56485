#include "pc/host/pic.h"

#include <cstdint>

#include "pc/cpu.h"
#include "pc/ports.h"

namespace pc {
namespace {

class InterruptController final : public PortDevice {
 public:
  uint8_t mask = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade and diskette enabled
  uint8_t requests = 0;
  uint8_t inService = 0;

  uint8_t In(uint16_t port) override {
    if (port == 0x21) return mask;
    return requests;  // the request register, as after OCW3 "read IRR"
  }

  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x21) {
      mask = value;
    } else if (value == 0x20) {  // non-specific end of interrupt: the highest priority in service
      for (int i = 0; i < 8; ++i) {
        if (inService & (1 << i)) {
          inService = static_cast<uint8_t>(inService & ~(1 << i));
          break;
        }
      }
    }
  }

  // The request to deliver next, or −1: the lowest line number wins, and a line in service
  // holds off itself and every line of lower priority.
  int Next() const {
    for (int i = 0; i < 8; ++i) {
      if (inService & (1 << i)) return -1;
      if ((requests & (1 << i)) && !(mask & (1 << i))) return i;
    }
    return -1;
  }
};

InterruptController gPic;
bool gInstalled = false;
bool gDelivering = false;

}  // namespace

void InstallInterruptController() {
  gPic = InterruptController{};
  if (!gInstalled) ClaimPorts(0x20, 0x21, &gPic);
  gInstalled = true;
}

void RemoveInterruptController() {
  if (gInstalled) ReleasePorts(&gPic);
  gInstalled = false;
}

void RaiseIrq(int irq) {
  if (irq >= 0 && irq < 8) gPic.requests = static_cast<uint8_t>(gPic.requests | (1 << irq));
}

void DeliverInterrupts() {
  if (gDelivering) return;
  gDelivering = true;
  // Bounded so that a handler that never quiets its device cannot hold the program.
  for (int guard = 0; guard < 100000 && InterruptsEnabled(); ++guard) {
    const int irq = gPic.Next();
    if (irq < 0) break;
    gPic.requests = static_cast<uint8_t>(gPic.requests & ~(1 << irq));
    gPic.inService = static_cast<uint8_t>(gPic.inService | (1 << irq));
    InterruptHandler handler = HandlerAt(GetVector(static_cast<uint8_t>(irq + 8)));
    if (!handler) {
      // The BIOS's own handler: acknowledge and return.
      gPic.inService = static_cast<uint8_t>(gPic.inService & ~(1 << irq));
      continue;
    }
    DisableInterrupts();
    handler();
    EnableInterrupts();
  }
  gDelivering = false;
}

}  // namespace pc
