// The virtual PC's real-mode memory: one flat megabyte addressed as segment:offset.
// It holds the interrupt vector table at 0000:0000, the BIOS data area at 0040:0000 and the
// text memory of the colour (B800:0000) and monochrome (B000:0000) adapters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr uint32_t MEMORY_SIZE = 0x100000 + 0x10000;  // 1 MiB plus the wrap-around above it

inline constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
inline constexpr uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
inline constexpr uint16_t MONO_TEXT_SEGMENT = 0xB000;

// Offsets in the BIOS data area (segment 0x40).
inline constexpr uint16_t BDA_EQUIPMENT = 0x10;
inline constexpr uint16_t BDA_MEMORY_KB = 0x13;
inline constexpr uint16_t BDA_KEYBOARD_HEAD = 0x1A;
inline constexpr uint16_t BDA_KEYBOARD_TAIL = 0x1C;
inline constexpr uint16_t BDA_KEYBOARD_RING = 0x1E;     // 16 entries of character, scan code
inline constexpr uint16_t BDA_KEYBOARD_RING_END = 0x3E;  // one past the last entry
inline constexpr uint16_t BDA_VIDEO_MODE = 0x49;
inline constexpr uint16_t BDA_COLUMNS = 0x4A;
inline constexpr uint16_t BDA_PAGE_SIZE = 0x4C;
inline constexpr uint16_t BDA_PAGE_OFFSET = 0x4E;
inline constexpr uint16_t BDA_CURSOR_POSITIONS = 0x50;  // 8 words, column low byte, row high byte
inline constexpr uint16_t BDA_CURSOR_TYPE = 0x60;       // end line low byte, start line high byte
inline constexpr uint16_t BDA_ACTIVE_PAGE = 0x62;
inline constexpr uint16_t BDA_CRTC_PORT = 0x63;
inline constexpr uint16_t BDA_MODE_CONTROL = 0x65;
inline constexpr uint16_t BDA_TIMER_TICKS = 0x6C;       // 32-bit ticks since midnight
inline constexpr uint16_t BDA_MIDNIGHT_FLAG = 0x70;
inline constexpr uint16_t BDA_ROWS = 0x84;             // rows − 1
inline constexpr uint16_t BDA_EGA_INFO = 0x87;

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
