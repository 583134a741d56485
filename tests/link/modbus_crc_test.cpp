#include "link/modbus_crc.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ModbusCrc16, KnownValues) {
  const char* check = "123456789";
  EXPECT_EQ(ModbusCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x4B37);
  const uint8_t readSystem[] = {0x01, 0x03, 0x00, 0x10, 0x00, 0x36};
  EXPECT_EQ(ModbusCrc16(readSystem, 6), 0x19C4);  // on the wire: C4 19
  EXPECT_EQ(ModbusCrc16(readSystem, 0), 0xFFFF);
}
