// Every request the link can make: each block operation of the map with each of its registers
// (the per-zone operations once per zone). Fuzz inputs pick one by index, modulo their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modbus/modbus_protocol.h"
#include "model/block_map.h"

namespace fuzz {

struct MapOperation {
  const BlockMapEntry* entry;
  int zone;  // 0 for the operations that are not per zone
  uint8_t function;
  uint16_t registerNumber;
  size_t length;
};

inline const std::vector<MapOperation>& MapOperations() {
  static const std::vector<MapOperation> operations = [] {
    std::vector<MapOperation> list;
    for (const BlockMapEntry& entry : BLOCK_MAP) {
      for (int zone = 0; zone < entry.registerCount; ++zone) {
        list.push_back({&entry, zone, entry.function,
                        static_cast<uint16_t>(entry.baseRegister + zone), entry.length});
      }
    }
    return list;
  }();
  return operations;
}

inline const MapOperation& PickMapOperation(uint8_t selector) {
  return MapOperations()[selector % MapOperations().size()];
}

inline void AppendCrc(std::vector<uint8_t>& frame) {
  const uint16_t crc = ModbusCrc16(frame.data(), static_cast<int>(frame.size()));
  frame.push_back(static_cast<uint8_t>(crc));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

// Whether the last two of size bytes (at least 4) are the CRC of the others.
inline bool FrameCrcRight(const uint8_t* frame, size_t size) {
  return ModbusCrcRight(frame, static_cast<int>(size));
}

// The request of op to node as this dialect frames it; a write carries op.length bytes of data.
inline std::vector<uint8_t> RequestFrame(uint8_t node, const MapOperation& op,
                                         const uint8_t* data) {
  std::vector<uint8_t> frame = {node,
                                op.function,
                                static_cast<uint8_t>(op.registerNumber >> 8),
                                static_cast<uint8_t>(op.registerNumber),
                                static_cast<uint8_t>(op.length >> 8),
                                static_cast<uint8_t>(op.length)};
  if (op.function == MODBUS_WRITE_BLOCK) {
    frame.push_back(0);
    frame.insert(frame.end(), data, data + op.length);
  }
  AppendCrc(frame);
  return frame;
}

}  // namespace fuzz
