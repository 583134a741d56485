#include "pc/host/speaker.h"

#include "pc/clock.h"
#include "pc/host/front_end.h"
#include "pc/ports.h"

namespace pc {
namespace {

class Speaker final : public PortDevice {
 public:
  uint8_t gate = 0;
  uint16_t divisor = 0;
  bool lowNext = true;
  uint32_t tones = 0;

  uint8_t In(uint16_t port) override { return port == 0x61 ? gate : 0xFF; }

  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x43) {
      if ((value & 0xC0) == 0x80) lowNext = true;  // channel 2 command: low byte comes first
    } else if (port == 0x42) {
      divisor = lowNext ? static_cast<uint16_t>((divisor & 0xFF00) | value)
                        : static_cast<uint16_t>((divisor & 0x00FF) | (value << 8));
      lowNext = !lowNext;
    } else if (port == 0x61) {
      const bool wasOn = (gate & 3) == 3;
      gate = value;
      if (!wasOn && (gate & 3) == 3) {
        ++tones;
        if (FrontEnd* fe = CurrentFrontEnd()) fe->Bell();
      }
    }
  }
};

Speaker gSpeaker;
bool gInstalled = false;

}  // namespace

void InstallSpeaker() {
  RemoveSpeaker();
  gSpeaker = Speaker{};
  ClaimPorts(0x42, 0x43, &gSpeaker);
  ClaimPorts(0x61, 0x61, &gSpeaker);
  gInstalled = true;
}

void RemoveSpeaker() {
  if (gInstalled) ReleasePorts(&gSpeaker);
  gInstalled = false;
}

uint32_t TonesSounded() { return gSpeaker.tones; }
uint32_t LastToneFrequency() { return gSpeaker.divisor ? PIT_CLOCK_HZ / gSpeaker.divisor : 0; }

}  // namespace pc
