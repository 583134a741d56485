// Helpers for the window and shadow tests: a patterned screen, text memory snapshots and a
// recorder of what the screen showed at each safe point (each video BIOS call is one, so the
// recorder sees every frame of the window animations).
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "pc/memory.h"
#include "pc/safe_point.h"

namespace window_test {

inline constexpr int kPageBytes = 80 * 25 * 2;
inline constexpr int kColourMemoryBytes = 0x8000;  // the colour adapter's whole text memory

// Every cell of page 0 gets its own character and attribute.
inline void FillScreenPattern() {
  uint8_t* p = pc::RealPointer(pc::COLOUR_TEXT_SEGMENT, 0);
  for (int i = 0; i < 80 * 25; ++i) {
    p[2 * i] = static_cast<uint8_t>('!' + i % 90);
    p[2 * i + 1] = static_cast<uint8_t>(0x10 + (i * 7) % 0xE0);
  }
}

inline std::vector<uint8_t> TextMemory(int bytes = kColourMemoryBytes) {
  const uint8_t* p = pc::RealPointer(pc::COLOUR_TEXT_SEGMENT, 0);
  return {p, p + bytes};
}

using Cell = std::pair<int, int>;  // row, column

// The cells of page 0 whose character or attribute differ between two snapshots.
inline std::set<Cell> ChangedCells(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::set<Cell> cells;
  for (int i = 0; i < 80 * 25; ++i) {
    if (std::memcmp(&a[2 * i], &b[2 * i], 2) != 0) cells.insert({i / 80, i % 80});
  }
  return cells;
}

// The set of cells of a rectangle.
inline std::set<Cell> CellsOf(int top, int left, int bottom, int right) {
  std::set<Cell> cells;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) cells.insert({row, col});
  }
  return cells;
}

// Page 0 as it was at each safe point while the recorder lived.
class ScreenRecorder : public pc::SafePointClient {
 public:
  ScreenRecorder() { pc::AddSafePointClient(this); }
  ~ScreenRecorder() override { pc::RemoveSafePointClient(this); }
  bool Service(uint64_t) override {
    frames.push_back(TextMemory(kPageBytes));
    return false;
  }
  std::vector<std::vector<uint8_t>> frames;
};

}  // namespace window_test
