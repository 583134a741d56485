#include "modbus/modbus_protocol.h"

#include <array>

namespace {

constexpr uint16_t kCrcPolynomial = 0xA001;  // reflected
constexpr uint16_t kCrcInitial = 0xFFFF;

// The CRC of one byte of value index, from a CRC of 0.
constexpr uint16_t ByteCrc(int index) {
  uint16_t crc = static_cast<uint16_t>(index);
  for (int bit = 0; bit < 8; ++bit) {
    crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kCrcPolynomial) : crc >> 1;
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
constexpr auto kCrcLowTable = MakeTable(false);
constexpr auto kCrcHighTable = MakeTable(true);
static_assert(kCrcLowTable[1] == 0xC1 && kCrcLowTable[2] == 0x81 && kCrcLowTable[255] == 0x40);
static_assert(kCrcHighTable[1] == 0xC0 && kCrcHighTable[2] == 0xC1 && kCrcHighTable[255] == 0x40);

}  // namespace

uint16_t ModbusCrc16(const uint8_t* bytes, int length) {
  uint8_t crcLow = kCrcInitial & 0xFF;  // sent first
  uint8_t crcHigh = kCrcInitial >> 8;
  for (int n = 0; n < length; ++n) {
    const uint8_t index = crcLow ^ bytes[n];
    crcLow = crcHigh ^ kCrcLowTable[index];
    crcHigh = kCrcHighTable[index];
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

const char* ModbusExceptionName(uint8_t code) {
  static constexpr const char* kNames[] = {
      nullptr,
      "illegal function",
      "illegal data address",
      "illegal data value",
      "server device failure",
      "acknowledge",
      "server device busy",
      nullptr,
      "memory parity error",
      nullptr,
      "gateway path unavailable",
      "gateway target device failed to respond",
  };
  return code < sizeof kNames / sizeof kNames[0] ? kNames[code] : nullptr;
}
