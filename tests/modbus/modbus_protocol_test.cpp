#include "modbus/modbus_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/block_map.h"

TEST(ModbusCrc16, KnownValues) {
  const char* check = "123456789";
  EXPECT_EQ(ModbusCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x4B37);
  const uint8_t readSystem[] = {0x01, 0x03, 0x00, 0x10, 0x00, 0x36};
  EXPECT_EQ(ModbusCrc16(readSystem, 6), 0x19C4);  // on the wire: C4 19
  EXPECT_EQ(ModbusCrc16(readSystem, 0), 0xFFFF);
}

// The CRC goes after the bytes it covers, low byte first, and a frame is right only with it.
TEST(ModbusCrc, PutAndChecked) {
  uint8_t frame[8] = {0x01, 0x03, 0x00, 0x10, 0x00, 0x36};
  PutModbusCrc(frame, 6);
  EXPECT_EQ(frame[6], 0xC4);
  EXPECT_EQ(frame[7], 0x19);
  EXPECT_TRUE(ModbusCrcRight(frame, 8));
  for (int at = 0; at < 8; ++at) {
    uint8_t damaged[8];
    std::memcpy(damaged, frame, sizeof damaged);
    damaged[at] ^= 0x01;
    EXPECT_FALSE(ModbusCrcRight(damaged, 8)) << at;
  }
  // Fewer than node, function and CRC is no frame, even when its CRC would fit.
  uint8_t shortFrame[3] = {0x01};
  PutModbusCrc(shortFrame, 1);
  EXPECT_FALSE(ModbusCrcRight(shortFrame, 3));
}

TEST(ModbusFrames, SizesOfTheDialect) {
  EXPECT_EQ(MODBUS_READ_REQUEST_SIZE, 8);
  EXPECT_EQ(ModbusWriteRequestSize(54), 63);
  EXPECT_EQ(ModbusReadResponseSize(54), 59);
  EXPECT_EQ(MODBUS_MAX_REQUEST_SIZE, 1511);
  EXPECT_EQ(MODBUS_MAX_RESPONSE_SIZE, 1507);
}
