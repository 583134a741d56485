// The monitor's blocks as the Modbus link addresses them: one row per block operation with its
// function code, register and length. The program's link and the simulated monitor both use this
// one table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modbus/modbus_protocol.h"
#include "model/blocks.h"

// The longest block either way (the trend log), and the longest frames that carry it.
inline constexpr int MODBUS_MAX_BLOCK_LENGTH = static_cast<int>(TREND_LOG_SIZE);
inline constexpr int MODBUS_MAX_REQUEST_SIZE = ModbusWriteRequestSize(MODBUS_MAX_BLOCK_LENGTH);
inline constexpr int MODBUS_MAX_RESPONSE_SIZE = ModbusReadResponseSize(MODBUS_MAX_BLOCK_LENGTH);

inline constexpr uint16_t REGISTER_SYSTEM_PARAMS = 0x10;
inline constexpr uint16_t REGISTER_STATUS = 0x11;
inline constexpr uint16_t REGISTER_ZONES = 0x12;
inline constexpr uint16_t REGISTER_CAL_TABLE = 0x14;
inline constexpr uint16_t REGISTER_CLOCK = 0x15;
inline constexpr uint16_t REGISTER_SENSOR_DATA = 0x16;
inline constexpr uint16_t REGISTER_RELEASE_HOLD = 0x17;
inline constexpr uint16_t REGISTER_ZONE_HOLD = 0x18;
inline constexpr uint16_t REGISTER_FAULT_LOG = 0x19;
inline constexpr uint16_t REGISTER_ALARM_LOG = 0x1A;
inline constexpr uint16_t REGISTER_ENTER_SERVICE = 0x1B;
inline constexpr uint16_t REGISTER_RELEASE_SERVICE = 0x1C;
inline constexpr uint16_t REGISTER_TREND_LOG = 0x30;  // + zone index 0–15
inline constexpr uint16_t REGISTER_ZONE = 0x1201;     // + zone index 0–15, one zone record

enum BlockOperation {
  OP_READ_SYSTEM_PARAMS,
  OP_WRITE_SYSTEM_PARAMS,
  OP_READ_STATUS,
  OP_READ_ZONES,
  OP_WRITE_ZONES,
  OP_WRITE_ZONE,  // per zone
  OP_READ_CAL_TABLE,
  OP_WRITE_CAL_TABLE,
  OP_WRITE_CLOCK,
  OP_READ_SENSOR_DATA,
  OP_SEND_RELEASE_HOLD,
  OP_SEND_ZONE_HOLD,
  OP_READ_FAULT_LOG,
  OP_READ_ALARM_LOG,
  OP_SEND_ENTER_SERVICE,
  OP_SEND_RELEASE_SERVICE,
  OP_READ_TREND_LOG,  // per zone
  OP_COUNT
};

struct BlockMapEntry {
  BlockOperation operation;
  const char* name;       // the operation's name, "ReadSystemParams" …
  uint8_t function;       // MODBUS_READ_BLOCK or MODBUS_WRITE_BLOCK
  uint16_t baseRegister;  // register of zone 0 for the per-zone operations
  uint8_t registerCount;  // 16 for the per-zone operations, else 1
  uint16_t length;        // block length in bytes
};

// Indexed by BlockOperation.
extern const BlockMapEntry BLOCK_MAP[OP_COUNT];

// The register of an operation; zone (0–15) counts only for the per-zone operations, and one
// outside 0–15 gives the register of zone 0.
uint16_t BlockRegister(BlockOperation operation, int zone = 0);

// The entry that serves function on reg, and the zone index within it (0 for the others); null
// when no operation of the map has that function and register.
const BlockMapEntry* FindBlockOperation(uint8_t function, uint16_t reg, int* zone);
