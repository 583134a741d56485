// The read-only views under fuzzing: the fault log, the alarm log and the sensor readings opened
// over a DeviceImage filled with the input's bytes, driven by a few keys and closed with Escape,
// on a running headless machine; and the trend lines built from the image's trend log. A view
// must give the screen back as it found it (nothing drawn outside its window stays behind), and
// every trend line must be its 25 characters. The libFuzzer target runs inputs through
// RunViewInput.
//
// Input layout:
//   byte 0   the view (VIEW_…, modulo VIEW_COUNT); bit 7: pop-ups get shadows
//   byte 1   the number of keys (modulo VIEW_MAX_KEYS + 1)
//   then     that many keys, each an index (modulo) into ViewKeys(); Escape follows them
//   then     the image's bytes (ImageBytes order); bytes past the end of the input are 0
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness/device_image_bytes.h"
#include "fuzz/harness/fuzz_input.h"
#include "hooks/headless_script.h"
#include "model/device_image.h"
#include "pc/memory.h"
#include "pc/safe_point.h"
#include "screens/log_views.h"
#include "screens/sensor_view.h"
#include "screens/trend_log.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/shadow.h"

namespace fuzz {

enum ViewChoice { VIEW_FAULT_LOG, VIEW_ALARM_LOG, VIEW_SENSORS, VIEW_TREND_LINES, VIEW_COUNT };
inline constexpr uint8_t VIEW_SHADOWS = 0x80;
// The BIOS ring holds 15 keys; the view's keys and the Escape stay below that.
inline constexpr uint8_t VIEW_MAX_KEYS = 12;
inline constexpr size_t VIEW_TEXT_MEMORY = 0x4000;

struct ViewKey {
  uint8_t character;
  uint8_t scanCode;
};

inline constexpr ViewKey VIEW_ESCAPE = {0x1B, 0x01};

// Cursor and paging keys, Enter (the sensor view reads the monitor: there is none), Tab, a
// letter, Escape.
inline const std::vector<ViewKey>& ViewKeys() {
  static const std::vector<ViewKey> keys = {{0, 0x4B},    {0, 0x4D},    {0, 0x48},   {0, 0x50},
                                            {0, 0x47},    {0, 0x4F},    {0, 0x49},   {0, 0x51},
                                            {0x0D, 0x1C}, {0x09, 0x0F}, {'x', 0x2D}, VIEW_ESCAPE};
  return keys;
}

// Takes every key typed or queued, so that none is left for the next input.
inline void DrainKeys() {
  for (;;) {
    pc::Delay(1);
    if (!KeyAvailable()) return;
    while (KeyAvailable()) {
      int code = 0;
      ReadKeyRaw(&code);
    }
  }
}

// Runs one input; empty when all is well, else what went wrong. The machine is running with
// video initialised.
inline std::string RunViewInput(const uint8_t* bytes, size_t size) {
  InputReader in(bytes, size);
  const uint8_t choice = in.Byte();
  const int keyCount = in.Byte() % (VIEW_MAX_KEYS + 1);
  std::vector<ViewKey> keys;
  for (int i = 0; i < keyCount; ++i) keys.push_back(ViewKeys()[in.Byte() % ViewKeys().size()]);
  SetImageBytes(DeviceImage, in.Rest());

  const int view = (choice & ~VIEW_SHADOWS) % VIEW_COUNT;
  if (view == VIEW_TREND_LINES) {
    BuildTrendLines(DeviceImage.trendLog);
    for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
      if (strnlen(TrendLines[i], TREND_LINE_SLOT) != TREND_LINE_LENGTH) {
        return "trend line " + std::to_string(i) + " is not " + std::to_string(TREND_LINE_LENGTH) +
               " characters long";
      }
    }
    return {};
  }

  SetShadow((choice & VIEW_SHADOWS) ? SHADOW_BELOW_RIGHT : SHADOW_NONE, 7, 0, 0);
  uint8_t* text = pc::RealPointer(pc::COLOUR_TEXT_SEGMENT, 0);
  for (size_t i = 0; i < VIEW_TEXT_MEMORY; ++i) text[i] = static_cast<uint8_t>(i * 5 + 1);
  const std::vector<uint8_t> before(text, text + VIEW_TEXT_MEMORY);

  keys.push_back(VIEW_ESCAPE);
  for (const ViewKey& key : keys) pc::headless::TypeKey(key.character, key.scanCode);
  switch (view) {
    case VIEW_FAULT_LOG:
      FaultsCommand();
      break;
    case VIEW_ALARM_LOG:
      AlarmLogCommand();
      break;
    default:
      SensorsCommand();
      break;
  }
  DrainKeys();

  for (size_t i = 0; i < VIEW_TEXT_MEMORY; ++i) {
    if (text[i] != before[i]) {
      const size_t cell = (i % 0x1000) / 2;
      return "the view left text memory changed: page " + std::to_string(i / 0x1000) + ", row " +
             std::to_string(cell / 80) + ", column " + std::to_string(cell % 80);
    }
  }
  return {};
}

}  // namespace fuzz
