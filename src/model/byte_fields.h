// Little-endian fields on the bytes of a block, and fixed-size text fields that may lack their
// terminating zero. Blocks are exact byte images of the monitor's memory, so every field is read
// and written through these and never through a cast pointer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr void StoreU16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

constexpr int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }

constexpr void StoreI16(uint8_t* p, int16_t value) { StoreU16(p, static_cast<uint16_t>(value)); }

constexpr uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr void StoreU32(uint8_t* p, uint32_t value) {
  StoreU16(p, static_cast<uint16_t>(value));
  StoreU16(p + 2, static_cast<uint16_t>(value >> 16));
}

// IEEE 754 single precision, little-endian.
constexpr float LoadF32(const uint8_t* p) { return std::bit_cast<float>(LoadU32(p)); }

constexpr void StoreF32(uint8_t* p, float value) { StoreU32(p, std::bit_cast<uint32_t>(value)); }

// The text of a field of size bytes: up to its first zero byte, or all size bytes when it has
// none. Never reads past the field.
inline std::string LoadText(const uint8_t* field, size_t size) {
  size_t length = 0;
  while (length < size && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

// Stores text into a field of size bytes: at most size − 1 characters (a character of code 0
// ends the text), the rest of the field zero, so the field always holds its terminating zero.
constexpr void StoreText(uint8_t* field, size_t size, std::string_view text) {
  if (size == 0) return;
  size_t i = 0;
  for (; i < text.size() && i + 1 < size && text[i] != '\0'; ++i) {
    field[i] = static_cast<uint8_t>(text[i]);
  }
  for (; i < size; ++i) field[i] = 0;
}
