#include "model/device_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "model/block_map.h"
#include "model/setup_file_layout.h"

namespace {

TEST(DeviceImage, InitialContents) {
  const DeviceBlocks image = InitialDeviceImage();
  const SystemParams& s = image.system;
  const uint8_t expectedSystem[SYSTEM_PARAMS_SIZE] = {
      0x2C, 0x01,                                                         // reserved 300
      0,    0,    0,    0,                                                // firmwareRevision 0.0
      0,    0,                                                            // serialNumber
      1,                                                                  // nodeAddress
      'K',  'P',  'W',  '7',  '0', '0', ' ', 'T', 'A', 'G', ' ', ' ', 0,  // location
      1,    0,    0,    4,                                                // stop bits … zoneCount
      0,    0,    0,    0,    0,   0,   0,   0,   0,   0,   0,   0,   0,  // reserved
      0,    15,   0,    0,    16,                                         // rezero … reserved 16
      0x6F, 0x12, 0x83, 0x3C,                                             // loop2Factor 0.016
      60,   0,    9,    0,    0,   0};  // service time, baud, reserved
  EXPECT_EQ(std::memcmp(s.bytes, expectedSystem, sizeof expectedSystem), 0);
  EXPECT_EQ(s.location(), "KPW700 TAG  ");
  EXPECT_EQ(s.loop2Factor(), 0.016f);
  EXPECT_EQ(s.firmwareRevision(), 0.0f);

  for (int gas = 0; gas < CAL_FACTOR_COUNT; ++gas) EXPECT_EQ(image.cal.calFactor(gas), 1.0f);
  for (int user = 0; user < USER_GAS_COUNT; ++user) {
    EXPECT_EQ(image.cal.userGasCurve(user), 8);
    EXPECT_EQ(image.cal.userGasName(user), "NEW GAS" + std::to_string(user + 1));
  }

  auto allZero = [](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (p[i] != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(allZero(image.status.bytes, STATUS_BLOCK_SIZE));
  EXPECT_TRUE(allZero(reinterpret_cast<const uint8_t*>(image.zones), ZONES_SIZE));
  EXPECT_TRUE(allZero(image.sensors.bytes, SENSOR_DATA_SIZE));
  EXPECT_TRUE(allZero(image.faultLog.bytes, FAULT_LOG_SIZE));
  EXPECT_TRUE(allZero(image.alarmLog.bytes, ALARM_LOG_SIZE));
  EXPECT_TRUE(allZero(image.trendLog.bytes, TREND_LOG_SIZE));
}

TEST(DeviceImage, GlobalStartsAndResetsToTheInitialContents) {
  const DeviceBlocks initial = InitialDeviceImage();
  EXPECT_EQ(std::memcmp(&DeviceImage, &initial, sizeof initial), 0);
  DeviceImage.system.setNodeAddress(5);
  DeviceImage.zones[15].setAlarmState(3);
  ResetDeviceImage();
  EXPECT_EQ(std::memcmp(&DeviceImage, &initial, sizeof initial), 0);
}

TEST(BlockMap, RegistersAndLengthsOfEveryOperation) {
  const struct {
    BlockOperation op;
    const char* name;
    uint8_t function;
    uint16_t reg;
    uint16_t length;
  } cases[] = {
      {OP_READ_SYSTEM_PARAMS, "ReadSystemParams", 3, 16, 54},
      {OP_WRITE_SYSTEM_PARAMS, "WriteSystemParams", 16, 16, 54},
      {OP_READ_STATUS, "ReadStatus", 3, 17, 10},
      {OP_READ_ZONES, "ReadZones", 3, 18, 1248},
      {OP_WRITE_ZONES, "WriteZones", 16, 18, 1248},
      {OP_WRITE_ZONE, "WriteZone", 16, 0x1201, 78},
      {OP_READ_CAL_TABLE, "ReadCalTable", 3, 20, 174},
      {OP_WRITE_CAL_TABLE, "WriteCalTable", 16, 20, 174},
      {OP_WRITE_CLOCK, "WriteClock", 16, 21, 14},
      {OP_READ_SENSOR_DATA, "ReadSensorData", 3, 22, 82},
      {OP_SEND_RELEASE_HOLD, "SendReleaseHold", 16, 23, 10},
      {OP_SEND_ZONE_HOLD, "SendZoneHold", 16, 24, 10},
      {OP_READ_FAULT_LOG, "ReadFaultLog", 3, 25, 302},
      {OP_READ_ALARM_LOG, "ReadAlarmLog", 3, 26, 582},
      {OP_SEND_ENTER_SERVICE, "SendEnterService", 16, 27, 10},
      {OP_SEND_RELEASE_SERVICE, "SendReleaseService", 16, 28, 10},
      {OP_READ_TREND_LOG, "ReadTrendLog", 3, 48, 1502},
  };
  static_assert(std::size(cases) == OP_COUNT);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockMapEntry& e = BLOCK_MAP[c.op];
    EXPECT_EQ(e.operation, c.op);
    EXPECT_STREQ(e.name, c.name);
    EXPECT_EQ(e.function, c.function);
    EXPECT_EQ(BlockRegister(c.op), c.reg);
    EXPECT_EQ(e.length, c.length);
    int zone = -1;
    EXPECT_EQ(FindBlockOperation(c.function, c.reg, &zone), &e);
    EXPECT_EQ(zone, 0);
  }
}

TEST(BlockMap, PerZoneRegisters) {
  EXPECT_EQ(BlockRegister(OP_WRITE_ZONE, 0), 0x1201);
  EXPECT_EQ(BlockRegister(OP_WRITE_ZONE, 15), 4624);
  EXPECT_EQ(BlockRegister(OP_READ_TREND_LOG, 15), 63);
  EXPECT_EQ(BlockRegister(OP_READ_TREND_LOG, 16), 48);  // outside 0–15: zone 0
  EXPECT_EQ(BlockRegister(OP_READ_STATUS, 5), 17);      // the zone counts only per zone
  int zone = -1;
  const BlockMapEntry* e = FindBlockOperation(3, 63, &zone);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->operation, OP_READ_TREND_LOG);
  EXPECT_EQ(zone, 15);
  e = FindBlockOperation(16, 0x1210, &zone);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->operation, OP_WRITE_ZONE);
  EXPECT_EQ(zone, 15);
}

TEST(BlockMap, UnknownFunctionAndRegisterPairs) {
  const struct {
    uint8_t function;
    uint16_t reg;
  } cases[] = {{3, 15},      {3, 19},  {3, 23}, {3, 0x1201}, {16, 17},
               {16, 22},     {16, 48}, {3, 64}, {3, 29},     {16, 0x1200},
               {16, 0x1211}, {4, 16},  {6, 16}, {3, 0},      {16, 0xFFFF}};
  for (const auto& c : cases) {
    int zone = 99;
    EXPECT_EQ(FindBlockOperation(c.function, c.reg, &zone), nullptr)
        << int(c.function) << " " << c.reg;
  }
}

TEST(BlockMap, ImageAreasCoverTheirBlocks) {
  DeviceBlocks image;
  for (int op = 0; op < OP_COUNT; ++op) {
    const auto operation = static_cast<BlockOperation>(op);
    const BlockArea area = ImageBlockArea(image, operation, 3);
    if (operation == OP_WRITE_CLOCK) {
      EXPECT_EQ(area.data, nullptr);
      continue;
    }
    EXPECT_EQ(area.length, BLOCK_MAP[op].length) << BLOCK_MAP[op].name;
  }
  const BlockArea zones = ImageBlockArea(image, OP_READ_ZONES);
  for (int z = 0; z < ZONE_COUNT; ++z) {
    EXPECT_EQ(zones.data + z * ZONE_PARAMS_SIZE, image.zones[z].bytes);
  }
  EXPECT_EQ(ImageBlockArea(image, OP_WRITE_ZONE, 15).data, image.zones[15].bytes);
  EXPECT_EQ(ImageBlockArea(image, OP_WRITE_ZONE, 16).data, nullptr);
  EXPECT_EQ(ImageBlockArea(image, OP_WRITE_ZONE, -1).data, nullptr);
  EXPECT_EQ(ImageBlockArea(image, OP_SEND_ZONE_HOLD).data, image.status.bytes);
}

// An operation names the block whose bytes it moves; WriteClock names none.
TEST(KnownBlocks, MarkingAnOperationMakesItsBlockKnownAndNoOther) {
  for (int a = 0; a < OP_COUNT; ++a) {
    const auto marked = static_cast<BlockOperation>(a);
    ResetDeviceImage();
    MarkBlockKnown(marked);
    for (int b = 0; b < OP_COUNT; ++b) {
      const auto asked = static_cast<BlockOperation>(b);
      const uint8_t* markedData = ImageBlockArea(DeviceImage, marked).data;
      const bool sameBlock = markedData && markedData == ImageBlockArea(DeviceImage, asked).data;
      EXPECT_EQ(BlockKnown(asked), sameBlock) << BLOCK_MAP[a].name << " → " << BLOCK_MAP[b].name;
    }
  }
  ResetDeviceImage();
  for (int op = 0; op < OP_COUNT; ++op) {
    EXPECT_FALSE(BlockKnown(static_cast<BlockOperation>(op))) << "forgotten by the reset";
  }
}

TEST(KnownBlocks, AFormMarksOnlyABlockItChanged) {
  ResetDeviceImage();
  ZoneParams zones[ZONE_COUNT];
  std::memcpy(zones, DeviceImage.zones, sizeof zones);
  const SystemParams system = DeviceImage.system;
  MarkBlockKnownIfChanged(OP_WRITE_ZONES, zones);
  MarkBlockKnownIfChanged(OP_WRITE_SYSTEM_PARAMS, system.bytes);
  EXPECT_FALSE(BlockKnown(OP_WRITE_ZONES)) << "unchanged";
  EXPECT_FALSE(BlockKnown(OP_WRITE_SYSTEM_PARAMS));

  DeviceImage.zones[15].setLeakLevelPpm(300);  // the last zone: the whole block is compared
  MarkBlockKnownIfChanged(OP_WRITE_ZONES, zones);
  EXPECT_TRUE(BlockKnown(OP_WRITE_ZONES));
  EXPECT_TRUE(BlockKnown(OP_READ_ZONES));
  EXPECT_FALSE(BlockKnown(OP_WRITE_SYSTEM_PARAMS));
  ResetDeviceImage();
}

TEST(SetupFileLayout, SixBlocksIn1870Bytes) {
  const size_t expected[][2] = {{0, 54},     {54, 1248}, {1302, 174},
                                {1476, 302}, {1778, 82}, {1860, 10}};
  for (int i = 0; i < SETUP_BLOCK_COUNT; ++i) {
    EXPECT_EQ(SETUP_FILE_LAYOUT[i].block, i);
    EXPECT_EQ(SETUP_FILE_LAYOUT[i].offset, expected[i][0]);
    EXPECT_EQ(SETUP_FILE_LAYOUT[i].length, expected[i][1]);
  }
  EXPECT_EQ(SETUP_FILE_SIZE, 1870u);
}

}  // namespace
