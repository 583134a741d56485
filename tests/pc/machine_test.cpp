/*
 * Drives the emulated PC through the interrupts, ports and BIOS addresses a DOS program would use,
 * and checks what it answers. Time is virtual and moves with safe points and delays, so tests can
 * expect exact milliseconds. A raised interrupt also waits for a safe point, so handler counts are
 * read after one. Some tests start the machine again midway, to change an option or to compare
 * memory before and after.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/host/pic.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/safe_point.h"
#include "support/test_machine.h"

namespace {

using MachineTest = HeadlessTest;

TEST_F(MachineTest, KeyboardRingHoldsFifteenAndKeepsTheRestInOrder) {
  for (int i = 0; i < 20; ++i) pc::PushCharacter(static_cast<uint8_t>('a' + i));
  int taken = 0;
  // The ring itself holds 15; the others wait behind it and follow in order.
  EXPECT_EQ(pc::PeekWord16(0x40, 0x1C) - 0x1E, 30);
  // Taking keys must also draw in the five that did not fit, or the count would stop at 15.
  while (pc::KeyInRing()) {
    EXPECT_EQ(pc::TakeKeyFromRing() & 0xFF, 'a' + taken);
    ++taken;
  }
  EXPECT_EQ(taken, 20);
}

TEST_F(MachineTest, VirtualClockMovesOnlyWithSafePointsAndDelays) {
  const uint64_t start = pc::NowMs();
  pc::SafePoint();
  EXPECT_EQ(pc::NowMs(), start + 1);
  pc::Delay(2000);
  EXPECT_EQ(pc::NowMs(), start + 2001);
  pc::CpuRegisters r;
  r.ax = 0x2C00;
  pc::SoftwareInterrupt(0x21, r);
  EXPECT_EQ(r.ch(), 9);
  EXPECT_EQ(r.cl(), 5);
  EXPECT_EQ(r.dh(), 9);  // 09:05:07 + 2.002 s
}

TEST_F(MachineTest, BiosTicksFollowTheClock) {
  pc::SafePoint();
  const uint32_t before = pc::PeekDword(0x40, 0x6C);
  // A BIOS tick lasts about 54.9 ms, so 550 ms spans ten.
  pc::Delay(550);
  EXPECT_EQ(pc::PeekDword(0x40, 0x6C) - before, 10u);
}

int gHandlerCalls = 0;
void CountingHandler() {
  ++gHandlerCalls;
  // End of interrupt: without it the interrupt controller would hold back further requests of this
  // priority or lower.
  pc::OutPort(0x20, 0x20);
}

TEST_F(MachineTest, HardwareInterruptsWaitForTheFlagAndTheMask) {
  gHandlerCalls = 0;
  // IRQ 0 to 7 arrive at vectors 8 to 15, so IRQ 4 uses 0x0C.
  pc::SetVector(0x0C, pc::HandlerAddress(CountingHandler));
  pc::RaiseIrq(4);
  pc::SafePoint();
  EXPECT_EQ(gHandlerCalls, 0) << "IRQ 4 is masked at power-on";
  // Clears bit 4 alone. The request is not raised again: it must stay pending through the mask and
  // then the disabled flag.
  pc::OutPort(0x21, pc::InPort(0x21) & ~0x10);
  pc::DisableInterrupts();
  pc::SafePoint();
  EXPECT_EQ(gHandlerCalls, 0);
  pc::EnableInterrupts();
  pc::SafePoint();
  EXPECT_EQ(gHandlerCalls, 1);
}

TEST_F(MachineTest, MouseDriverAnswersOnlyWhenLoaded) {
  pc::CpuRegisters r;
  pc::SoftwareInterrupt(0x33, r);
  EXPECT_EQ(r.ax, 0xFFFF);
  StartHeadless({.mouse = false});
  // Fresh registers, since r.ax now holds 0xFFFF and would select another function.
  pc::CpuRegisters none;
  pc::SoftwareInterrupt(0x33, none);
  EXPECT_EQ(none.ax, 0);
}

// Pages of the virtual PC's memory that the host holds resident.
int ResidentMemoryPages() {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // mincore wants a page-aligned start, so round down; the vector's size rounds up to cover a
  // partial last page.
  const uintptr_t start = reinterpret_cast<uintptr_t>(pc::RealPointer(0, 0)) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(pc::RealPointer(0, 0)) + pc::MEMORY_SIZE;
  std::vector<unsigned char> resident((end - start + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) return -1;
  int count = 0;
  for (unsigned char r : resident) count += r & 1;
  return count;
}

// The vector table with the BIOS data area, and the colour text memory.
std::vector<uint8_t> StartedAreas() {
  std::vector<uint8_t> bytes(pc::RealPointer(0, 0), pc::RealPointer(0, 0x500));
  bytes.insert(bytes.end(), pc::RealPointer(0xB800, 0), pc::RealPointer(0xB800, 4000));
  return bytes;
}

TEST_F(MachineTest, MemoryNeverWrittenStaysAwayFromTheHostAndARestartClearsTheRest) {
  // Start-up writes the vector table, the BIOS data area and the text memory: two pages.
  EXPECT_LE(ResidentMemoryPages(), 3);
  const std::vector<uint8_t> started = StartedAreas();
  // The program writes all over the memory, into the wrap-around above the megabyte too.
  const auto poke = [](uint32_t linear, uint8_t value) {
    // From 0xFFFF0 up the segment stays 0xFFFF and the offset grows: 0x10FFEF becomes FFFF:FFFF.
    const uint16_t segment = static_cast<uint16_t>(linear < 0xFFFF0 ? linear >> 4 : 0xFFFF);
    pc::PokeByte8(segment, static_cast<uint16_t>(linear - (static_cast<uint32_t>(segment) << 4)),
                  value);
  };
  for (uint32_t at : {0x501u, 0x7C00u, 0x9FFFFu, 0xB8FA0u, 0xC8010u, 0xFFFFFu, 0x10FFEFu}) {
    poke(at, 0xA5);
  }
  // One byte in each of 112 blocks of 4 KiB.
  for (uint32_t at = 0x20007; at < 0x90000; at += 0x1000) poke(at, 1);
  EXPECT_GT(ResidentMemoryPages(), 100);

  StartHeadless({});
  EXPECT_LE(ResidentMemoryPages(), 3) << "a restart keeps written pages resident";
  EXPECT_EQ(StartedAreas(), started);
  const uint8_t* memory = pc::RealPointer(0, 0);
  int nonZero = 0;
  // Runs after the resident count, because reading pages can itself make them resident.
  for (uint32_t at = 0x500; at < pc::MEMORY_SIZE; ++at) {
    if (at >= 0xB8000 && at < 0xB8000 + 4000) continue;
    nonZero += memory[at] != 0;
  }
  EXPECT_EQ(nonZero, 0) << "bytes written before the restart are still there";
}

}  // namespace
