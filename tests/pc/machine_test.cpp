#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/pic.h"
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
  pc::Delay(550);
  EXPECT_EQ(pc::PeekDword(0x40, 0x6C) - before, 10u);
}

int gHandlerCalls = 0;
void CountingHandler() {
  ++gHandlerCalls;
  pc::OutPort(0x20, 0x20);
}

TEST_F(MachineTest, HardwareInterruptsWaitForTheFlagAndTheMask) {
  gHandlerCalls = 0;
  pc::SetVector(0x0C, pc::HandlerAddress(CountingHandler));
  pc::RaiseIrq(4);
  pc::SafePoint();
  EXPECT_EQ(gHandlerCalls, 0) << "IRQ 4 is masked at power-on";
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
  pc::CpuRegisters none;
  pc::SoftwareInterrupt(0x33, none);
  EXPECT_EQ(none.ax, 0);
}

}  // namespace
