// The DeviceImage as one run of bytes, block after block in DeviceBlocks order: how the screen and
// file harnesses fill it from an input and compare it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "model/device_image.h"

namespace fuzz {

struct ImageBlock {
  uint8_t* bytes;
  size_t length;
};

// Every block of image, in order: SystemParams, StatusBlock, the 16 ZoneParams, CalTable,
// SensorData, FaultLog, AlarmLog, TrendLog.
inline std::vector<ImageBlock> ImageBlocks(DeviceBlocks& image) {
  std::vector<ImageBlock> blocks = {{image.system.bytes, SYSTEM_PARAMS_SIZE},
                                    {image.status.bytes, STATUS_BLOCK_SIZE}};
  for (ZoneParams& zone : image.zones) blocks.push_back({zone.bytes, ZONE_PARAMS_SIZE});
  blocks.push_back({image.cal.bytes, CAL_TABLE_SIZE});
  blocks.push_back({image.sensors.bytes, SENSOR_DATA_SIZE});
  blocks.push_back({image.faultLog.bytes, FAULT_LOG_SIZE});
  blocks.push_back({image.alarmLog.bytes, ALARM_LOG_SIZE});
  blocks.push_back({image.trendLog.bytes, TREND_LOG_SIZE});
  return blocks;
}

inline std::vector<uint8_t> ImageBytes(DeviceBlocks& image) {
  std::vector<uint8_t> bytes;
  for (const ImageBlock& block : ImageBlocks(image)) {
    bytes.insert(bytes.end(), block.bytes, block.bytes + block.length);
  }
  return bytes;
}

// Fills image from bytes in order; what bytes does not reach is 0 (or fill).
inline void SetImageBytes(DeviceBlocks& image, const std::vector<uint8_t>& bytes,
                          uint8_t fill = 0) {
  size_t at = 0;
  for (const ImageBlock& block : ImageBlocks(image)) {
    for (size_t i = 0; i < block.length; ++i, ++at) {
      block.bytes[i] = at < bytes.size() ? bytes[at] : fill;
    }
  }
}

// Where the first byte of a block lies in ImageBytes.
inline size_t ImageOffset(DeviceBlocks& image, const uint8_t* blockBytes) {
  size_t at = 0;
  for (const ImageBlock& block : ImageBlocks(image)) {
    if (block.bytes == blockBytes) return at;
    at += block.length;
  }
  return at;
}

}  // namespace fuzz
