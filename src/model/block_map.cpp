/*
 * Holds the one table that ties each block operation to its function code, registers and length,
 * and looks it up both ways. BlockRegister goes from an operation and zone to a register, and
 * FindBlockOperation goes from a received function and register back to the operation and zone.
 */
#include "model/block_map.h"

// Rows must stand in the order of BlockOperation, because BlockRegister uses the operation as the
// index. A read and a write may share a register; the function code tells them apart.
const BlockMapEntry BLOCK_MAP[OP_COUNT] = {
    {OP_READ_SYSTEM_PARAMS, "ReadSystemParams", MODBUS_READ_BLOCK, REGISTER_SYSTEM_PARAMS, 1,
     SYSTEM_PARAMS_SIZE},
    {OP_WRITE_SYSTEM_PARAMS, "WriteSystemParams", MODBUS_WRITE_BLOCK, REGISTER_SYSTEM_PARAMS, 1,
     SYSTEM_PARAMS_SIZE},
    {OP_READ_STATUS, "ReadStatus", MODBUS_READ_BLOCK, REGISTER_STATUS, 1, STATUS_BLOCK_SIZE},
    {OP_READ_ZONES, "ReadZones", MODBUS_READ_BLOCK, REGISTER_ZONES, 1, ZONES_SIZE},
    {OP_WRITE_ZONES, "WriteZones", MODBUS_WRITE_BLOCK, REGISTER_ZONES, 1, ZONES_SIZE},
    {OP_WRITE_ZONE, "WriteZone", MODBUS_WRITE_BLOCK, REGISTER_ZONE, ZONE_COUNT, ZONE_PARAMS_SIZE},
    {OP_READ_CAL_TABLE, "ReadCalTable", MODBUS_READ_BLOCK, REGISTER_CAL_TABLE, 1, CAL_TABLE_SIZE},
    {OP_WRITE_CAL_TABLE, "WriteCalTable", MODBUS_WRITE_BLOCK, REGISTER_CAL_TABLE, 1,
     CAL_TABLE_SIZE},
    {OP_WRITE_CLOCK, "WriteClock", MODBUS_WRITE_BLOCK, REGISTER_CLOCK, 1, CLOCK_SET_SIZE},
    {OP_READ_SENSOR_DATA, "ReadSensorData", MODBUS_READ_BLOCK, REGISTER_SENSOR_DATA, 1,
     SENSOR_DATA_SIZE},
    {OP_SEND_RELEASE_HOLD, "SendReleaseHold", MODBUS_WRITE_BLOCK, REGISTER_RELEASE_HOLD, 1,
     STATUS_BLOCK_SIZE},
    {OP_SEND_ZONE_HOLD, "SendZoneHold", MODBUS_WRITE_BLOCK, REGISTER_ZONE_HOLD, 1,
     STATUS_BLOCK_SIZE},
    {OP_READ_FAULT_LOG, "ReadFaultLog", MODBUS_READ_BLOCK, REGISTER_FAULT_LOG, 1, FAULT_LOG_SIZE},
    {OP_READ_ALARM_LOG, "ReadAlarmLog", MODBUS_READ_BLOCK, REGISTER_ALARM_LOG, 1, ALARM_LOG_SIZE},
    {OP_SEND_ENTER_SERVICE, "SendEnterService", MODBUS_WRITE_BLOCK, REGISTER_ENTER_SERVICE, 1,
     STATUS_BLOCK_SIZE},
    {OP_SEND_RELEASE_SERVICE, "SendReleaseService", MODBUS_WRITE_BLOCK, REGISTER_RELEASE_SERVICE, 1,
     STATUS_BLOCK_SIZE},
    {OP_READ_TREND_LOG, "ReadTrendLog", MODBUS_READ_BLOCK, REGISTER_TREND_LOG, ZONE_COUNT,
     TREND_LOG_SIZE},
};

// For the per-zone operations the zone is added to the base: ReadTrendLog for zone 5 gives 0x30 +
// 5 = 0x35.
uint16_t BlockRegister(BlockOperation operation, int zone) {
  // 0 is no register of the map, so it marks an operation outside it.
  if (operation < 0 || operation >= OP_COUNT) return 0;
  const BlockMapEntry& entry = BLOCK_MAP[operation];
  if (entry.registerCount <= 1 || zone < 0 || zone >= entry.registerCount) {
    return entry.baseRegister;
  }
  return static_cast<uint16_t>(entry.baseRegister + zone);
}

// Searches row by row. The register ranges of one function do not overlap, so the first match is
// the only one; a new row must keep it so.
const BlockMapEntry* FindBlockOperation(uint8_t function, uint16_t reg, int* zone) {
  for (const BlockMapEntry& entry : BLOCK_MAP) {
    if (entry.function != function || reg < entry.baseRegister ||
        reg >= entry.baseRegister + entry.registerCount) {
      continue;
    }
    // A write to 0x1203 finds WriteZone with zone 2. The caller may pass null for zone, and
    // without a match *zone is left untouched.
    if (zone) *zone = reg - entry.baseRegister;
    return &entry;
  }
  return nullptr;
}
