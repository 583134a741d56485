#include "tui/screen/speaker.h"

#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/safe_point.h"

namespace {

uint16_t Ticks() {
  // Reading the tick counter is how the wait polls the clock: a safe point that may idle until the
  // next tick.
  pc::TickSafePoint();
  return pc::PeekWord16(pc::BIOS_DATA_SEGMENT, pc::BDA_TIMER_TICKS);
}

void SpeakerOff() {
  pc::OutPort(0x61, static_cast<uint8_t>(pc::InPort(0x61) & ~0x03));
}

}  // namespace

void Tone(int frequency, int ticks) {
  if (frequency != 0) {
    SpeakerOff();
    pc::OutPort(0x43, 0xB6);
    // The divisor must fit 16 bits: 19 Hz gives about 62,800, while 18 Hz would exceed 65,535.
    const unsigned divisor =
        pc::PIT_CLOCK_HZ / static_cast<unsigned>(frequency < 19 ? 19 : frequency);
    pc::OutPort(0x42, static_cast<uint8_t>(divisor));
    pc::OutPort(0x42, static_cast<uint8_t>(divisor >> 8));
    pc::OutPort(0x61, static_cast<uint8_t>(pc::InPort(0x61) | 0x03));
  }
  for (int i = 0; i < ticks; ++i) {
    // Waits for a change, so the first tick may be partial and counter wrap does no harm.
    const uint16_t start = Ticks();
    while (Ticks() == start) {
    }
  }
  SpeakerOff();
  pc::OutPort(0x43, 0xB6);
}

void ErrorBeep() { Tone(500, 4); }
void AlertTone() { Tone(500, 9); }
void ClickTone() { Tone(500, 2); }
