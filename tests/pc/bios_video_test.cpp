// The BIOS video state as a program reads it back.
#include <gtest/gtest.h>

#include "pc/cpu.h"
#include "pc/host/video_hardware.h"
#include "pc/memory.h"
#include "support/test_machine.h"

namespace {

using BiosVideoTest = HeadlessTest;

// Interrupt 10h, function 03h: the cursor position of the page asked for and the cursor type.
TEST_F(BiosVideoTest, CursorPositionAndTypeOfAPage) {
  pc::PokeWord16(pc::BIOS_DATA_SEGMENT, pc::BDA_CURSOR_POSITIONS + 2 * 1, 0x0C22);  // page 1
  pc::PokeByte8(pc::BIOS_DATA_SEGMENT, pc::BDA_CURSOR_TYPE, 0x07);                  // end line
  pc::PokeByte8(pc::BIOS_DATA_SEGMENT, pc::BDA_CURSOR_TYPE + 1, 0x06);              // start line
  pc::CpuRegisters r;
  r.ax = 0x0300;
  r.bx = 0x0100;
  pc::SoftwareInterrupt(0x10, r);
  EXPECT_EQ(r.dx, 0x0C22);
  EXPECT_EQ(r.cx, 0x0607);
}

// Both adapters start with 80 columns, the video on and attribute bit 7 blinking, in the mode
// register and in the BIOS data area's copy of it.
TEST_F(BiosVideoTest, BothAdaptersStartBlinking) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono);
    StartHeadless({.monochromeAdapter = mono});
    EXPECT_EQ(pc::PeekByte(pc::BIOS_DATA_SEGMENT, pc::BDA_MODE_CONTROL), 0x29);
    EXPECT_TRUE(pc::BlinkEnabled());
    EXPECT_EQ(pc::TextSegment(), mono ? 0xB000 : 0xB800);
    pc::SetBlinkEnabled(false);
    EXPECT_FALSE(pc::BlinkEnabled());
  }
}

}  // namespace
