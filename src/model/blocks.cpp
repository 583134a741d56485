#include "model/blocks.h"

#include <cmath>

uint16_t TruncatedPpm(float value) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(static_cast<double>(value));
  // From 2^62 on a float is a multiple of 2^39: its low 16 bits are 0.
  if (std::fabs(whole) >= 4611686018427387904.0) return 0;
  return static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)));
}

int TrendSlot(const TrendLog& log, int age) {
  const int newest = (log.nextSample() + TREND_SAMPLE_COUNT - 1) % TREND_SAMPLE_COUNT;
  int slot = (newest - age) % TREND_SAMPLE_COUNT;
  if (slot < 0) slot += TREND_SAMPLE_COUNT;
  return slot;
}
