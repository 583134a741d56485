// The program's one copy of every block of the monitor, and its contents before anything has
// been read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/block_map.h"
#include "model/blocks.h"

struct DeviceBlocks {
  SystemParams system;
  StatusBlock status;
  ZoneParams zones[ZONE_COUNT];  // zone 1 first; the 1248 bytes lie back to back
  CalTable cal;
  SensorData sensors;
  FaultLog faultLog;
  AlarmLog alarmLog;
  TrendLog trendLog;  // of the zone read last
};
static_assert(sizeof(DeviceBlocks::zones) == ZONES_SIZE);

// The built-in defaults: SystemParams with its initial values (reserved 300 and 16, location
// "KPW700 TAG  ", node 1, 4 zones …), CalTable with all factors 1.0, curves 8 and the names
// "NEW GAS1" to "NEW GAS3", every other block all zero. Start-up sets the zones' refrigerant.
constexpr SystemParams InitialSystemParams() {
  SystemParams p;
  StoreU16(p.bytes + 0, 300);
  p.setFirmwareRevision(0.0f);
  p.setSerialNumber(0);
  p.setNodeAddress(1);
  p.setLocation("KPW700 TAG  ");
  p.setStopBits(1);
  p.setAudibleAlarm(0);
  p.setAlarmAckMode(0);
  p.setZoneCount(4);
  p.setRezeroMode(0);
  p.setZoneHoldMinutes(15);
  p.setDetectLimitPpm(0);
  p.bytes[43] = 16;
  p.setLoop2Factor(0.016f);
  p.setServiceTimeMinutes(60);
  p.setRs485BaudIndex(9);
  return p;
}

constexpr CalTable InitialCalTable() {
  CalTable t;
  for (int gas = 0; gas < CAL_FACTOR_COUNT; ++gas) t.setCalFactor(gas, 1.0f);
  const char* const names[USER_GAS_COUNT] = {"NEW GAS1", "NEW GAS2", "NEW GAS3"};
  for (int user = 0; user < USER_GAS_COUNT; ++user) {
    t.setUserGasCurve(user, 8);
    t.setUserGasName(user, names[user]);
  }
  return t;
}

constexpr DeviceBlocks InitialDeviceImage() {
  DeviceBlocks image;
  image.system = InitialSystemParams();
  image.cal = InitialCalTable();
  return image;
}

// The global image: every screen and command reads and writes its fields directly.
extern DeviceBlocks DeviceImage;

// Puts the built-in defaults back into DeviceImage; no block is known any more.
void ResetDeviceImage();

// A block's bytes in memory.
struct BlockArea {
  uint8_t* data;
  size_t length;
};

// Where an operation's block lies in image: zone (0–15) picks the record of WriteZone; the
// status commands carry the status block; ReadTrendLog reads into the one trend log.
// WriteClock has no block in the image (the caller builds its ClockSet): {nullptr, 0}, as for a
// zone outside 0–15 or an unknown operation.
BlockArea ImageBlockArea(DeviceBlocks& image, BlockOperation operation, int zone = 0);

// Which blocks of DeviceImage hold more than the built-in defaults: read from the monitor, opened
// from a setup file or changed in an edit form since start-up. Send Setup asks before it writes a
// block that is not known over the monitor's own. A block is named by any operation on it (a
// WriteZone by the zones); WriteClock and unknown operations name none.
void MarkBlockKnown(BlockOperation operation);
// Marks the block when its bytes differ from before: a copy of the whole block (all 16 zones for
// the zones) taken before a form ran.
void MarkBlockKnownIfChanged(BlockOperation operation, const void* before);
bool BlockKnown(BlockOperation operation);
