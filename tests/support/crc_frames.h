// Frames for the tests that build what goes on the wire by hand: a frame with its CRC appended,
// low byte first.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "modbus/modbus_protocol.h"

namespace test_frames {

inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame) {
  const uint16_t crc = ModbusCrc16(frame.data(), static_cast<int>(frame.size()));
  frame.push_back(static_cast<uint8_t>(crc));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

}  // namespace test_frames
