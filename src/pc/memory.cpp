#include "pc/memory.h"

#include <cstring>

namespace pc {
namespace {
uint8_t gMemory[kMemorySize];
}

uint8_t* RealPointer(uint16_t segment, uint16_t offset) { return &gMemory[Linear(segment, offset)]; }

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return gMemory[Linear(segment, offset)]; }

uint16_t PeekWord16(uint16_t segment, uint16_t offset) {
  const uint32_t a = Linear(segment, offset);
  return static_cast<uint16_t>(gMemory[a] | (gMemory[a + 1] << 8));
}

uint32_t PeekDword(uint16_t segment, uint16_t offset) {
  return PeekWord16(segment, offset) |
         (static_cast<uint32_t>(PeekWord16(segment, static_cast<uint16_t>(offset + 2))) << 16);
}

void PokeByte8(uint16_t segment, uint16_t offset, uint8_t value) {
  gMemory[Linear(segment, offset)] = value;
}

void PokeWord16(uint16_t segment, uint16_t offset, uint16_t value) {
  const uint32_t a = Linear(segment, offset);
  gMemory[a] = static_cast<uint8_t>(value);
  gMemory[a + 1] = static_cast<uint8_t>(value >> 8);
}

void PokeDword(uint16_t segment, uint16_t offset, uint32_t value) {
  PokeWord16(segment, offset, static_cast<uint16_t>(value));
  PokeWord16(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

void ClearMemory() { std::memset(gMemory, 0, sizeof gMemory); }

}  // namespace pc
