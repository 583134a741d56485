// A known trend for the chart tests: a flat line at 0, a rise through the zone's three levels to
// the top of the scale, a gap, and a fall; and the zone with those levels.
#pragma once

#include <cstdint>

#include "model/blocks.h"
#include "model/digit_stamp.h"

namespace trend_fixture {

inline constexpr uint16_t kLeak = 100, kSpill = 300, kEvac = 500;
inline constexpr int kGap = 70;              // the sample whose stamp is no valid time
inline constexpr uint16_t kGapPpm = 65535;   // which the scale does not reach for
inline constexpr uint32_t kScaleTop = 1000;  // the highest sample, 1000 PPM

// Sample i (0 the oldest): 0 PPM up to sample 39, then 20 PPM more each sample up to 1000 at
// sample 89, then 50 PPM less each sample down to 500 at sample 99. Stamps every 15 minutes from
// 11/28/2003 00:00:00. nextSample puts the oldest sample in slot nextSample.
inline uint16_t RisePpm(int i) {
  if (i == kGap) return kGapPpm;
  if (i < 40) return 0;
  if (i <= 89) return static_cast<uint16_t>((i - 39) * 20);
  return static_cast<uint16_t>(1000 - (i - 89) * 50);
}

inline DigitStamp RiseStamp(int i) {
  const int minutes = i * 15;
  return MakeDigitStamp({2003, 11, 28 + minutes / 1440, minutes / 60 % 24, minutes % 60, 0});
}

inline TrendLog RiseLog(uint16_t nextSample = 0) {
  TrendLog log;
  log.setNextSample(nextSample);
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    const int slot = (nextSample + i) % TREND_SAMPLE_COUNT;
    log.setSamplePpm(slot, RisePpm(i));
    DigitStamp stamp = RiseStamp(i);
    if (i == kGap) stamp.digits[9] = 1, stamp.digits[8] = 3;  // month 13
    log.setSampleTime(slot, stamp);
  }
  return log;
}

inline ZoneParams RiseZone() {
  ZoneParams zone;
  zone.setLocation("MACHINE RM");
  zone.setLeakLevelPpm(kLeak);
  zone.setSpillLevelPpm(kSpill);
  zone.setEvacLevelPpm(kEvac);
  return zone;
}

// 100 samples of 0 PPM with valid stamps.
inline TrendLog FlatLog() {
  TrendLog log;
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) log.setSampleTime(i, RiseStamp(i));
  return log;
}

}  // namespace trend_fixture
