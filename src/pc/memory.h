// The virtual PC's real-mode memory: one flat megabyte addressed as segment:offset.
// It holds the interrupt vector table at 0000:0000, the BIOS data area at 0040:0000 and the
// text memory of the colour (B800:0000) and monochrome (B000:0000) adapters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr uint32_t kMemorySize = 0x100000 + 0x10000;  // 1 MiB plus the wrap-around above it

inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kColourTextSegment = 0xB800;
inline constexpr uint16_t kMonoTextSegment = 0xB000;

// Offsets in the BIOS data area (segment 0x40).
inline constexpr uint16_t kBdaEquipment = 0x10;
inline constexpr uint16_t kBdaMemoryKb = 0x13;
inline constexpr uint16_t kBdaKeyboardHead = 0x1A;
inline constexpr uint16_t kBdaKeyboardTail = 0x1C;
inline constexpr uint16_t kBdaKeyboardRing = 0x1E;     // 16 entries of character, scan code
inline constexpr uint16_t kBdaKeyboardRingEnd = 0x3E;  // one past the last entry
inline constexpr uint16_t kBdaVideoMode = 0x49;
inline constexpr uint16_t kBdaColumns = 0x4A;
inline constexpr uint16_t kBdaPageSize = 0x4C;
inline constexpr uint16_t kBdaPageOffset = 0x4E;
inline constexpr uint16_t kBdaCursorPositions = 0x50;  // 8 words, column low byte, row high byte
inline constexpr uint16_t kBdaCursorType = 0x60;       // end line low byte, start line high byte
inline constexpr uint16_t kBdaActivePage = 0x62;
inline constexpr uint16_t kBdaCrtcPort = 0x63;
inline constexpr uint16_t kBdaModeControl = 0x65;
inline constexpr uint16_t kBdaTimerTicks = 0x6C;       // 32-bit ticks since midnight
inline constexpr uint16_t kBdaMidnightFlag = 0x70;
inline constexpr uint16_t kBdaRows = 0x84;             // rows − 1
inline constexpr uint16_t kBdaEgaInfo = 0x87;

inline constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// The address of segment:offset in the host's copy of the memory. count bytes from there on are
// inside the memory as long as count is at most 64 KiB.
uint8_t* RealPointer(uint16_t segment, uint16_t offset);

uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord16(uint16_t segment, uint16_t offset);
uint32_t PeekDword(uint16_t segment, uint16_t offset);
void PokeByte8(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord16(uint16_t segment, uint16_t offset, uint16_t value);
void PokeDword(uint16_t segment, uint16_t offset, uint32_t value);

// Clears the whole memory (used when a machine is started): every page reads as zero again, and
// the host keeps none of it resident until it is written.
void ClearMemory();

}  // namespace pc
