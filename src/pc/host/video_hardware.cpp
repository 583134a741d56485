#include "pc/host/video_hardware.h"

#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {
namespace {

class VideoAdapter final : public PortDevice {
 public:
  bool mono = false;
  uint8_t index = 0;
  uint8_t regs[18] = {};
  uint8_t modeControl = MODE_CONTROL_AT_START;
  uint8_t statusReads = 0;

  uint8_t In(uint16_t port) override {
    const uint16_t base = mono ? 0x3B4 : 0x3D4;
    if (port == base + 1) return index < 18 ? regs[index] : 0;
    if (port == base + 6) {
      // Retrace bits 0 and 3 alternate with every read, so that every retrace wait ends.
      ++statusReads;
      return (statusReads & 1) ? 0x09 : 0x00;
    }
    return 0xFF;
  }

  void Out(uint16_t port, uint8_t value) override {
    const uint16_t base = mono ? 0x3B4 : 0x3D4;
    if (port == base) {
      index = value;
    } else if (port == base + 1) {
      if (index < 18) regs[index] = value;
    } else if (port == base + 4) {
      modeControl = value;
    }
  }
};

VideoAdapter gAdapter;
bool gInstalled = false;

}  // namespace

void InstallVideoHardware(bool monochromeAdapter) {
  RemoveVideoHardware();
  gAdapter = VideoAdapter{};
  gAdapter.mono = monochromeAdapter;
  gAdapter.regs[10] = 6;  // the BIOS's underline cursor
  gAdapter.regs[11] = 7;
  if (monochromeAdapter) {
    gAdapter.regs[10] = 11;
    gAdapter.regs[11] = 12;
    ClaimPorts(0x3B4, 0x3BA, &gAdapter);
  } else {
    ClaimPorts(0x3D4, 0x3DA, &gAdapter);
  }
  gInstalled = true;
}

void RemoveVideoHardware() {
  if (gInstalled) ReleasePorts(&gAdapter);
  gInstalled = false;
}

bool MonochromeAdapter() { return gAdapter.mono; }
uint16_t TextSegment() { return gAdapter.mono ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT; }
uint16_t CrtcCursorLocation() {
  return static_cast<uint16_t>((gAdapter.regs[14] << 8) | gAdapter.regs[15]);
}
uint8_t CrtcRegister(int index) { return index >= 0 && index < 18 ? gAdapter.regs[index] : 0; }
void SetCrtcRegister(int index, uint8_t value) {
  if (index >= 0 && index < 18) gAdapter.regs[index] = value;
}

bool CursorShown() {
  const uint8_t start = gAdapter.regs[10];
  const uint8_t end = gAdapter.regs[11] & 0x1F;
  // Bits 5 (and the 4 the BIOS callers use) switch it off; a start below the end shows nothing.
  return (start & 0x30) == 0 && (start & 0x0F) <= end;
}

bool BlockCursor() {
  const int start = gAdapter.regs[10] & 0x0F;
  const int end = gAdapter.regs[11] & 0x1F;
  return end - start >= 3;
}

bool BlinkEnabled() { return (gAdapter.modeControl & MODE_CONTROL_BLINK) != 0; }
void SetBlinkEnabled(bool on) {
  gAdapter.modeControl = static_cast<uint8_t>(on ? (gAdapter.modeControl | MODE_CONTROL_BLINK)
                                                 : (gAdapter.modeControl & ~MODE_CONTROL_BLINK));
}

}  // namespace pc
