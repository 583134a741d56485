// The status overview under fuzzing: a DeviceImage filled with the input's bytes, drawn on a
// running headless machine. Nothing outside the overview's rows may change, and no value may
// change a line of the frames. The libFuzzer target runs inputs through RunOverviewInput.
//
// Input layout:
//   byte 0   OVERVIEW_MONOCHROME: the monochrome colour set; OVERVIEW_BRIGHT_BACKGROUNDS
//   then     the image's bytes (ImageBytes order: SystemParams, StatusBlock, the 16 ZoneParams,
//            CalTable, …); bytes past the end of the input are 0
#pragma once

#include <string>
#include <vector>

#include "fuzz/harness/device_image_bytes.h"
#include "fuzz/harness/fuzz_input.h"
#include "model/device_image.h"
#include "pc/memory.h"
#include "screens/status_overview.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/rectangles.h"

namespace fuzz {

inline constexpr uint8_t OVERVIEW_MONOCHROME = 0x01;
inline constexpr uint8_t OVERVIEW_BRIGHT_BACKGROUNDS = 0x02;

inline constexpr int OVERVIEW_TOP_ROW = 3;
inline constexpr int OVERVIEW_BOTTOM_ROW = 23;
// The box-drawing characters of code page 437.
inline constexpr uint8_t OVERVIEW_FIRST_LINE_CHAR = 0xB3;
inline constexpr uint8_t OVERVIEW_LAST_LINE_CHAR = 0xDA;
// All of colour text memory: the four pages of 80 × 25 and what lies after them.
inline constexpr size_t OVERVIEW_TEXT_MEMORY = 0x4000;

// Runs one input; empty when all is well, else what went wrong. The machine is running with
// video initialised.
inline std::string RunOverviewInput(const uint8_t* bytes, size_t size) {
  InputReader in(bytes, size);
  const uint8_t flags = in.Byte();
  SelectColorScheme((flags & OVERVIEW_MONOCHROME) ? 1 : 0);
  SetBackgroundIntensity((flags & OVERVIEW_BRIGHT_BACKGROUNDS) ? 1 : 0);
  SetImageBytes(DeviceImage, in.Rest());

  uint8_t* text = pc::RealPointer(pc::COLOUR_TEXT_SEGMENT, 0);
  for (size_t i = 0; i < OVERVIEW_TEXT_MEMORY; ++i) text[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<uint8_t> before(text, text + OVERVIEW_TEXT_MEMORY);

  DrawSystemFrame();
  DrawZoneFrame();
  const std::vector<uint8_t> frames(text, text + OVERVIEW_TEXT_MEMORY);
  DrawSystemValues();
  DrawStatusValues();
  DrawZoneTable();

  const size_t firstOverviewByte = OVERVIEW_TOP_ROW * 160;
  const size_t endOverviewByte = (OVERVIEW_BOTTOM_ROW + 1) * 160;
  for (size_t i = 0; i < OVERVIEW_TEXT_MEMORY; ++i) {
    if ((i < firstOverviewByte || i >= endOverviewByte) && text[i] != before[i]) {
      const size_t cell = (i % 0x1000) / 2;
      return "text memory changed outside the overview: page " + std::to_string(i / 0x1000) +
             ", row " + std::to_string(cell / 80) + ", column " + std::to_string(cell % 80);
    }
  }
  for (size_t cell = OVERVIEW_TOP_ROW * 80; cell < (OVERVIEW_BOTTOM_ROW + 1) * 80; ++cell) {
    const uint8_t ch = frames[2 * cell];
    const bool line = ch >= OVERVIEW_FIRST_LINE_CHAR && ch <= OVERVIEW_LAST_LINE_CHAR;
    if (line && (text[2 * cell] != ch || text[2 * cell + 1] != frames[2 * cell + 1])) {
      return "a value was drawn over the frame at row " + std::to_string(cell / 80) + ", column " +
             std::to_string(cell % 80);
    }
  }
  return {};
}

}  // namespace fuzz
