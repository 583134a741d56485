// The virtual PC's processor as the program sees it: the interrupt flag, the interrupt vector
// table, software interrupts into the BIOS and DOS services, and handlers of the program that can
// be installed into vectors.
#pragma once

#include <cstdint>

namespace pc {

// The registers a software interrupt takes and gives back, with the two flags the services set.
struct CpuRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;
  bool zero = false;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  void SetAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void SetAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void SetBh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void SetBl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void SetCh(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void SetCl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void SetDh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void SetDl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};

// Calls software interrupt number: the BIOS services 10h, 11h, 12h, 14h, 16h, the DOS services of
// 21h and the mouse driver 33h (only while vector 33h is set). Every call is a safe point.
void SoftwareInterrupt(uint8_t number, CpuRegisters& regs);

// A resident service of the program's own (a user interrupt, 60h-66h): it sees and sets the
// registers as a BIOS service does.
using ServiceRoutine = void (*)(CpuRegisters& regs);
void InstallService(uint8_t number, ServiceRoutine routine);

// A far address as it stands in the vector table: segment and offset.
struct FarAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
  uint32_t Packed() const { return (static_cast<uint32_t>(segment) << 16) | offset; }
  static FarAddress FromPacked(uint32_t v) {
    return {static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)};
  }
  bool operator==(const FarAddress&) const = default;
};

// A function of the program that can stand in a vector: a hardware interrupt handler or a hook.
using InterruptHandler = void (*)();

// The far address under which handler can be installed (the same address every time).
FarAddress HandlerAddress(InterruptHandler handler);
// The handler installed at that address, or null when it is no handler of the program.
InterruptHandler HandlerAt(FarAddress address);

FarAddress GetVector(uint8_t number);
void SetVector(uint8_t number, FarAddress address);

// The processor's interrupt flag. Hardware interrupts are delivered at safe points only while it
// is set; a handler runs with it clear.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

}  // namespace pc
