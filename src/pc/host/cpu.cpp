#include "pc/cpu.h"

#include <array>

#include "pc/host/services.h"
#include "pc/memory.h"
#include "pc/safe_point.h"

namespace pc {
namespace {

// Program handlers live at HandlerSegment:(index × 16 + 16), an area no service uses.
constexpr uint16_t kHandlerSegment = 0xC800;
constexpr int kMaxHandlers = 64;
std::array<InterruptHandler, kMaxHandlers> gHandlers{};

bool gInterruptFlag = true;
std::array<ServiceRoutine, 256> gServices{};

}  // namespace

FarAddress HandlerAddress(InterruptHandler handler) {
  int free = -1;
  for (int i = 0; i < kMaxHandlers; ++i) {
    if (gHandlers[i] == handler) return {kHandlerSegment, static_cast<uint16_t>(16 * i + 16)};
    if (!gHandlers[i] && free < 0) free = i;
  }
  if (free < 0 || !handler) return {};
  gHandlers[free] = handler;
  return {kHandlerSegment, static_cast<uint16_t>(16 * free + 16)};
}

InterruptHandler HandlerAt(FarAddress address) {
  if (address.segment != kHandlerSegment || address.offset < 16 || address.offset % 16 != 0) {
    return nullptr;
  }
  const int index = address.offset / 16 - 1;
  return index < kMaxHandlers ? gHandlers[index] : nullptr;
}

FarAddress GetVector(uint8_t number) {
  // Read for every hardware interrupt delivered: straight from the table.
  const uint8_t* v = RealPointer(0, static_cast<uint16_t>(number * 4));
  return {static_cast<uint16_t>(v[2] | v[3] << 8), static_cast<uint16_t>(v[0] | v[1] << 8)};
}

void SetVector(uint8_t number, FarAddress address) {
  const uint16_t at = static_cast<uint16_t>(number * 4);
  PokeWord16(0, at, address.offset);
  PokeWord16(0, static_cast<uint16_t>(at + 2), address.segment);
}

void InstallService(uint8_t number, ServiceRoutine routine) { gServices[number] = routine; }

void DisableInterrupts() { gInterruptFlag = false; }
void EnableInterrupts() { gInterruptFlag = true; }
bool InterruptsEnabled() { return gInterruptFlag; }

void SoftwareInterrupt(uint8_t number, CpuRegisters& regs) {
  regs.carry = false;
  // The safe point comes first, so that a poll sees what has just arrived.
  SafePoint();
  bool idlePoll = false;
  switch (number) {
    case 0x10:
      NoteActivity();
      VideoBiosService(regs);
      break;
    case 0x11:
      regs.ax = PeekWord16(BIOS_DATA_SEGMENT, BDA_EQUIPMENT);
      break;
    case 0x12:
      regs.ax = PeekWord16(BIOS_DATA_SEGMENT, BDA_MEMORY_KB);
      break;
    case 0x14:
      NoteActivity();
      SerialBiosService(regs);
      break;
    case 0x16:
      idlePoll = KeyboardBiosService(regs);
      break;
    case 0x21:
      idlePoll = DosService(regs);
      break;
    case 0x33:
      // Only a loaded driver answers; with no vector the call comes straight back.
      idlePoll = regs.ax == 3;  // reading the pointer is how loops poll the mouse
      if (GetVector(0x33).Packed() != 0) MouseDriverService(regs);
      break;
    default:
      if (gServices[number]) gServices[number](regs);
      break;
  }
  if (idlePoll) IdleWait();
}

}  // namespace pc
