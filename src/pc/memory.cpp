#include "pc/memory.h"

#include <sys/mman.h>

#include <cstring>

namespace pc {
namespace {

// Zero-initialised, so the host maps its pages only once they are written: the program uses about a
// tenth of the megabyte, and a page never written costs nothing. Whole pages, so that a restart can
// give the written ones back.
alignas(4096) uint8_t gMemory[MEMORY_SIZE];
static_assert(MEMORY_SIZE % 4096 == 0, "the memory is whole pages");

}  // namespace

uint8_t* RealPointer(uint16_t segment, uint16_t offset) {
  return &gMemory[Linear(segment, offset)];
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return gMemory[Linear(segment, offset)]; }

uint16_t PeekWord16(uint16_t segment, uint16_t offset) {
  const uint8_t* a = &gMemory[Linear(segment, offset)];
  return static_cast<uint16_t>(a[0] | (a[1] << 8));
}

uint32_t PeekDword(uint16_t segment, uint16_t offset) {
  return PeekWord16(segment, offset) |
         (static_cast<uint32_t>(PeekWord16(segment, static_cast<uint16_t>(offset + 2))) << 16);
}

void PokeByte8(uint16_t segment, uint16_t offset, uint8_t value) {
  gMemory[Linear(segment, offset)] = value;
}

void PokeWord16(uint16_t segment, uint16_t offset, uint16_t value) {
  uint8_t* a = &gMemory[Linear(segment, offset)];
  a[0] = static_cast<uint8_t>(value);
  a[1] = static_cast<uint8_t>(value >> 8);
}

void PokeDword(uint16_t segment, uint16_t offset, uint32_t value) {
  PokeWord16(segment, offset, static_cast<uint16_t>(value));
  PokeWord16(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

void ClearMemory() {
  // No huge page: it would make a whole 2 MiB resident for one byte written.
  static const bool noHugePages = madvise(gMemory, MEMORY_SIZE, MADV_NOHUGEPAGE) == 0;
  (void)noHugePages;
  // Written pages go back to the host and read as zero again; pages never written stay away. (A
  // zero-initialised array on pages of its own lies wholly in the anonymous pages after the
  // program's data, which this gives back as zero.)
  if (madvise(gMemory, MEMORY_SIZE, MADV_DONTNEED) != 0) std::memset(gMemory, 0, MEMORY_SIZE);
}

}  // namespace pc
