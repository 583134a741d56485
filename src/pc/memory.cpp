#include "pc/memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

static_assert(kMemorySize % 4096 == 0, "the memory is whole pages");

// The memory is pages of the host's that only become resident once written: the program uses
// about a tenth of the megabyte, and a page never written costs nothing.
uint8_t* MapMemory() {
  void* p = mmap(nullptr, kMemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    std::perror("kvt: the virtual PC's memory");
    std::abort();
  }
  // No huge page: it would make a whole 2 MiB resident for one byte written.
  madvise(p, kMemorySize, MADV_NOHUGEPAGE);
  return static_cast<uint8_t*>(p);
}

// Mapped at the first use, whenever that is during start-up.
uint8_t* Memory() {
  static uint8_t* const memory = MapMemory();
  return memory;
}

}  // namespace

uint8_t* RealPointer(uint16_t segment, uint16_t offset) {
  return &Memory()[Linear(segment, offset)];
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return Memory()[Linear(segment, offset)]; }

uint16_t PeekWord16(uint16_t segment, uint16_t offset) {
  const uint8_t* a = &Memory()[Linear(segment, offset)];
  return static_cast<uint16_t>(a[0] | (a[1] << 8));
}

uint32_t PeekDword(uint16_t segment, uint16_t offset) {
  return PeekWord16(segment, offset) |
         (static_cast<uint32_t>(PeekWord16(segment, static_cast<uint16_t>(offset + 2))) << 16);
}

void PokeByte8(uint16_t segment, uint16_t offset, uint8_t value) {
  Memory()[Linear(segment, offset)] = value;
}

void PokeWord16(uint16_t segment, uint16_t offset, uint16_t value) {
  uint8_t* a = &Memory()[Linear(segment, offset)];
  a[0] = static_cast<uint8_t>(value);
  a[1] = static_cast<uint8_t>(value >> 8);
}

void PokeDword(uint16_t segment, uint16_t offset, uint32_t value) {
  PokeWord16(segment, offset, static_cast<uint16_t>(value));
  PokeWord16(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

void ClearMemory() {
  // Written pages go back to the host and read as zero again; pages never written stay away.
  if (madvise(Memory(), kMemorySize, MADV_DONTNEED) != 0) {
    std::memset(Memory(), 0, kMemorySize);
  }
}

}  // namespace pc
