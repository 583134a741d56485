#include "model/setup_file_codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A file whose every byte tells its offset apart from its neighbours'.
void PatternFile(uint8_t (&file)[SETUP_FILE_SIZE]) {
  for (size_t i = 0; i < SETUP_FILE_SIZE; ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 256 + 3);
}

TEST(SetupFileCodec, DecodesEachBlockFromItsOffsetAndEncodesTheSameBytes) {
  uint8_t file[SETUP_FILE_SIZE];
  PatternFile(file);
  DeviceBlocks image{};
  std::memset(image.alarmLog.bytes, 0x5A, sizeof image.alarmLog.bytes);
  std::memset(image.trendLog.bytes, 0xA5, sizeof image.trendLog.bytes);
  ASSERT_TRUE(SetupImageFromFile(file, sizeof file, &image));

  EXPECT_EQ(std::memcmp(image.system.bytes, file + 0, SYSTEM_PARAMS_SIZE), 0);
  EXPECT_EQ(std::memcmp(image.zones, file + 54, ZONES_SIZE), 0);
  EXPECT_EQ(std::memcmp(image.cal.bytes, file + 1302, CAL_TABLE_SIZE), 0);
  EXPECT_EQ(std::memcmp(image.faultLog.bytes, file + 1476, FAULT_LOG_SIZE), 0);
  EXPECT_EQ(std::memcmp(image.sensors.bytes, file + 1778, SENSOR_DATA_SIZE), 0);
  EXPECT_EQ(std::memcmp(image.status.bytes, file + 1860, STATUS_BLOCK_SIZE), 0);
  // The blocks a setup file does not hold stay as they were.
  for (uint8_t b : image.alarmLog.bytes) ASSERT_EQ(b, 0x5A);
  for (uint8_t b : image.trendLog.bytes) ASSERT_EQ(b, 0xA5);

  uint8_t again[SETUP_FILE_SIZE];
  std::memset(again, 0, sizeof again);
  SetupFileFromImage(image, again);
  EXPECT_EQ(std::memcmp(again, file, SETUP_FILE_SIZE), 0);
}

TEST(SetupFileCodec, EncodesFieldsWhereTheFileHoldsThem) {
  DeviceBlocks image = InitialDeviceImage();
  image.zones[2].setLocation("COLD ROOM");
  image.status.setFaultWord(0x1234);
  uint8_t file[SETUP_FILE_SIZE];
  SetupFileFromImage(image, file);
  EXPECT_EQ(std::memcmp(file + 54 + 2 * ZONE_PARAMS_SIZE, "COLD ROOM", 10), 0);
  EXPECT_EQ(file[1868], 0x34);
  EXPECT_EQ(file[1869], 0x12);
  EXPECT_EQ(std::memcmp(file + 9, "KPW700 TAG  ", 13), 0);
}

TEST(SetupFileCodec, RefusesAnyOtherSizeAndLeavesTheImage) {
  uint8_t file[SETUP_FILE_SIZE + 1];
  std::memset(file, 0xEE, sizeof file);
  const DeviceBlocks before = InitialDeviceImage();
  for (size_t size : {size_t{0}, SETUP_FILE_SIZE - 1, SETUP_FILE_SIZE + 1}) {
    DeviceBlocks image = before;
    EXPECT_FALSE(SetupImageFromFile(file, size, &image)) << size;
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0) << size;
  }
}

}  // namespace
