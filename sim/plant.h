// The simulated monitor's dynamics: the plant it watches (zones whose concentration wanders and
// now and then leaks, sample lines that lose their flow, transient faults of the bench) and the
// monitor's own cycle over it (purge, sample and measure one zone after the other, hold, service,
// alarms, peaks, the trend, alarm and fault logs, the sensor readings). Runs in whole ticks of
// dynamics time, so the same seed and the same requests at the same times give the same run.
#pragma once

#include <cstdint>

#include "sim/monitor_state.h"
#include "sim/random.h"

namespace sim {

inline constexpr uint64_t PLANT_TICK_MS = 1000;
// Ticks one Advance runs at most; a longer gap is skipped over (the plant then jumps on).
inline constexpr uint64_t PLANT_MAX_CATCH_UP_TICKS = 2000000;

class Plant {
 public:
  Plant(uint32_t seed, double timeScale, uint64_t startMs);

  // Lays out a small running plant: eight named zones on four gases, one of them still in alarm,
  // a past in the alarm, fault and trend logs, live sensor readings; then scanning.
  void Populate(MonitorState& state, uint64_t nowMs);
  // Runs the dynamics up to nowMs (engine time, scaled by the time scale).
  void Advance(MonitorState& state, uint64_t nowMs);

  // The concentration in a zone's air now (what a sample of it would measure without noise).
  double ZonePpm(int zone) const;
  uint64_t Ticks() const { return ticks_; }

 private:
  struct ZoneSim {
    double baseline = 0.0;
    bool leaking = false;
    double leakPeak = 0.0;
    uint64_t leakStartMs = 0, leakRiseMs = 1, leakHoldMs = 0;
    double leakDecayMs = 1.0;
    bool flowLost = false;
    uint64_t flowBackAtMs = 0;
    uint16_t trendInterval = 0;
    uint64_t nextTrendAtMs = 0;
  };

  void Tick(MonitorState& state, uint64_t nowMs);
  void StepZones(MonitorState& state);
  void StepFaults(MonitorState& state, uint64_t nowMs);
  void StepCycle(MonitorState& state, uint64_t nowMs);
  void Measure(MonitorState& state, int zone, uint64_t nowMs);
  void StepTrends(MonitorState& state, uint64_t nowMs);
  void UpdateSensors(MonitorState& state);
  double LeakPpm(const ZoneSim& zone) const;
  void StartLeak(ZoneSim& zone, const ZoneParams& params);
  void FillHistory(MonitorState& state, uint64_t nowMs);

  Random random_;
  double timeScale_;
  uint64_t startMs_;
  uint64_t ticks_ = 0;
  uint64_t simMs_ = 0;
  ZoneSim zones_[ZONE_COUNT];
  uint16_t transientFault_ = 0;
  uint64_t transientEndsAtMs_ = 0;
  double benchPpm_ = 0.0;
  double boxTempC_ = 31.0, benchTempC_ = 45.0;
};

}  // namespace sim
