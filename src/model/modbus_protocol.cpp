#include "model/modbus_protocol.h"

#include <array>

namespace {

constexpr uint16_t CRC_POLYNOMIAL = 0xA001;  // reflected
constexpr uint16_t CRC_INITIAL = 0xFFFF;

// The CRC of one byte of value index, from a CRC of 0.
constexpr uint16_t ByteCrc(int index) {
  uint16_t crc = static_cast<uint16_t>(index);
  for (int bit = 0; bit < 8; ++bit) {
    crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ CRC_POLYNOMIAL) : crc >> 1;
  }
  return crc;
}

constexpr std::array<uint8_t, 256> MakeTable(bool highByte) {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[i] = static_cast<uint8_t>(highByte ? ByteCrc(i) >> 8 : ByteCrc(i) & 0xFF);
  }
  return t;
}

// The byte-wise tables: for the index (the CRC's low byte XOR the next byte), what goes into the
// CRC's new low byte (XORed with its old high byte) and what becomes its new high byte.
constexpr auto CRC_LOW_TABLE = MakeTable(false);
constexpr auto CRC_HIGH_TABLE = MakeTable(true);
static_assert(CRC_LOW_TABLE[1] == 0xC1 && CRC_LOW_TABLE[2] == 0x81 && CRC_LOW_TABLE[255] == 0x40);
static_assert(CRC_HIGH_TABLE[1] == 0xC0 && CRC_HIGH_TABLE[2] == 0xC1 &&
              CRC_HIGH_TABLE[255] == 0x40);

}  // namespace

uint16_t ModbusCrc16(const uint8_t* bytes, int length) {
  uint8_t crcLow = CRC_INITIAL & 0xFF;  // sent first
  uint8_t crcHigh = CRC_INITIAL >> 8;
  for (int n = 0; n < length; ++n) {
    const uint8_t index = crcLow ^ bytes[n];
    crcLow = crcHigh ^ CRC_LOW_TABLE[index];
    crcHigh = CRC_HIGH_TABLE[index];
  }
  return static_cast<uint16_t>(crcHigh << 8 | crcLow);
}

void PutModbusCrc(uint8_t* frame, int covered) {
  const uint16_t crc = ModbusCrc16(frame, covered);
  frame[covered] = static_cast<uint8_t>(crc);
  frame[covered + 1] = static_cast<uint8_t>(crc >> 8);
}

bool ModbusCrcRight(const uint8_t* frame, int size) {
  if (size < 4) return false;
  const uint16_t crc = ModbusCrc16(frame, size - MODBUS_CRC_SIZE);
  return frame[size - 2] == static_cast<uint8_t>(crc) &&
         frame[size - 1] == static_cast<uint8_t>(crc >> 8);
}
