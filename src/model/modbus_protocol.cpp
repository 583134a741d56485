#include "model/modbus_protocol.h"

#include <array>

namespace {

// The two tables of the reference routine (tableA added to the running low byte, tableB the new
// high byte) are the byte-wise CRC of each index under the reflected polynomial.
constexpr uint16_t TableEntry(int index) {
  uint16_t crc = static_cast<uint16_t>(index);
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  return crc;
}

constexpr std::array<uint8_t, 256> MakeTable(bool highByte) {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[i] = static_cast<uint8_t>(highByte ? TableEntry(i) >> 8 : TableEntry(i) & 0xFF);
  }
  return t;
}

constexpr auto kA = MakeTable(false);
constexpr auto kB = MakeTable(true);
static_assert(kA[1] == 0xC1 && kA[2] == 0x81 && kA[255] == 0x40);
static_assert(kB[1] == 0xC0 && kB[2] == 0xC1 && kB[255] == 0x40);

}  // namespace

uint16_t ModbusCrc16(const uint8_t* bytes, int length) {
  uint8_t hi = 0xFF;  // the running low byte of the CRC, sent first
  uint8_t lo = 0xFF;
  for (int n = 0; n < length; ++n) {
    const uint8_t i = hi ^ bytes[n];
    hi = lo ^ kA[i];
    lo = kB[i];
  }
  return static_cast<uint16_t>(lo << 8 | hi);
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
