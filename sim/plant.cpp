/*
 * Simulates a gas plant in fixed ticks and writes what a monitor would measure there into a
 * MonitorState. Advance turns engine time into ticks, and each tick moves the zones' gas and flow,
 * the faults, the measuring cycle, the trend logs and the sensor values, in that order. The true
 * concentrations stay in the plant's own zone data; they reach the monitor's zone records only
 * when the cycle measures a zone. Populate supplies the starting setup and a made-up history and
 * belongs before the first Advance. All chance comes from one seeded generator, so adding,
 * removing or reordering a draw changes everything that follows it.
 */
#include "sim/plant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "model/device_image.h"
#include "model/enumerations.h"
#include "model/gas_table.h"
#include "sim/wall_clock.h"

namespace sim {
namespace {

// Dividing this by a mean interval in seconds gives the chance of an event per tick, so the event
// rates do not depend on the tick length.
constexpr double kSecondsPerTick = PLANT_TICK_MS / 1000.0;
constexpr double kMeanSecondsBetweenLeaks = 4 * 3600.0;        // per zone
constexpr double kMeanSecondsBetweenFlowLosses = 72 * 3600.0;  // per zone
constexpr double kMeanSecondsBetweenFaults = 12 * 3600.0;
// In a fault word the FAULT0 flags are the low byte and the FAULT1 flags the high byte, hence the
// shift by 8.
constexpr uint16_t kFaultZoneFlow = FAULT1_ZONE_FLOW << 8;
constexpr uint16_t kTransientFaults[] = {FAULT0_BOX_TEMP, FAULT1_PURGE_FLOW << 8,
                                         FAULT1_ZERO_VOLTAGE_TOL << 8, FAULT1_AD_TRIGGER << 8};
// Used for the invented history only, so the old log can show kinds of fault that StepFaults does
// not raise.
constexpr uint16_t kLoggedFaults[] = {
    FAULT0_BOX_TEMP,        FAULT0_BENCH_TEMP,      FAULT0_PRESSURE_SENSOR,
    FAULT0_LOOP_OPEN,       FAULT1_AD_TRIGGER << 8, FAULT1_ZONE_FLOW << 8,
    FAULT1_PURGE_FLOW << 8, FAULT1_NO_FLOW << 8,    FAULT1_ZERO_VOLTAGE_TOL << 8,
    FAULT1_CLIPPING << 8};

// One row of the starting setup. The last three fields are alarm levels in ppm.
struct ZoneSetup {
  const char* location;
  uint8_t refrigerant;
  uint16_t distanceFeet;
  int16_t tempC;
  uint16_t leak, spill, evac;
};

constexpr int kPlantZones = 8;
constexpr ZoneSetup kZoneSetups[kPlantZones] = {
    {"ENGINE ROOM", GAS_NH3, 120, 24, 25, 150, 300},
    {"COMPRESSOR 2", GAS_NH3, 160, 26, 25, 150, 300},
    {"COLD STORE A", 12, 220, 2, 50, 200, 500},  // R404A
    {"COLD STORE B", 12, 260, 1, 50, 200, 500},
    {"FREEZER 1", 20, 310, -20, 50, 200, 500},  // R507
    {"FREEZER 2", 20, 340, -18, 50, 200, 500},
    {"LOADING DOCK", 2, 410, 12, 100, 300, 700},  // R22
    {"OFFICE AHU", 16, 480, 21, 100, 300, 700},   // R410A
};
constexpr int kAlarmedZone = 2;  // still in alarm, waiting for an acknowledgement
constexpr uint16_t kLogIntervalMinutes = 15;

// Tests the highest level first, and a level of 0 is switched off. With levels 50, 200 and 500,
// 210 ppm is a spill; with the spill level at 0 the same reading is a leak.
uint8_t AlarmLevel(double ppm, const ZoneParams& zone) {
  const auto reached = [ppm](uint16_t level) { return level != 0 && ppm >= level; };
  if (reached(zone.evacLevelPpm())) return ALARM_EVACUATE;
  if (reached(zone.spillLevelPpm())) return ALARM_SPILL;
  if (reached(zone.leakLevelPpm())) return ALARM_LEAK;
  return ALARM_NONE;
}

// Divides, rounds and multiplies back: 12.34 with a step of 0.1 becomes 123.4, then 123, then
// 12.3.
float Rounded(double value, double step) {
  return static_cast<float>(std::round(value / step) * step);
}

// Leak sizes are multiples of this, so a zone whose leak alarm is off still needs a value above 0.
uint16_t LeakReference(const ZoneParams& zone) {
  return zone.leakLevelPpm() ? zone.leakLevelPpm() : 25;
}

}  // namespace

// Advance divides by the time scale, so a factor that is not above 0 is replaced by 1.
Plant::Plant(uint32_t seed, double timeScale, uint64_t startMs)
    : random_(seed), timeScale_(timeScale > 0 ? timeScale : 1.0), startMs_(startMs) {}

double Plant::ZonePpm(int zone) const {
  if (zone < 0 || zone >= ZONE_COUNT) return 0.0;
  return std::max(0.0, zones_[zone].baseline + LeakPpm(zones_[zone]));
}

// A leak climbs in a straight line, holds its peak and then decays exponentially. With a peak of
// 100 ppm, a rise of 60 s and a decay time of 100 s, it gives 50 ppm after 30 s and about 37 ppm
// 100 s after the hold ends.
double Plant::LeakPpm(const ZoneSim& zone) const {
  if (!zone.leaking || simMs_ < zone.leakStartMs) return 0.0;
  const uint64_t t = simMs_ - zone.leakStartMs;
  if (t < zone.leakRiseMs) return zone.leakPeak * static_cast<double>(t) / zone.leakRiseMs;
  if (t < zone.leakRiseMs + zone.leakHoldMs) return zone.leakPeak;
  const double decaying = static_cast<double>(t - zone.leakRiseMs - zone.leakHoldMs);
  return zone.leakPeak * std::exp(-decaying / zone.leakDecayMs);
}

void Plant::StartLeak(ZoneSim& zone, const ZoneParams& params) {
  const double reference = LeakReference(params);
  const double spill = params.spillLevelPpm() ? params.spillLevelPpm() : 3 * reference;
  const double evac = params.evacLevelPpm() ? params.evacLevelPpm() : 2 * spill;
  const double kind = random_.Uniform();
  if (kind < 0.5) {
    zone.leakPeak = random_.Uniform(0.3, 0.9) * reference;  // a trace, below the alarm levels
  } else if (kind < 0.8) {
    zone.leakPeak = random_.Uniform(reference, spill);
  } else if (kind < 0.95) {
    zone.leakPeak = random_.Uniform(spill, evac);
  } else {
    zone.leakPeak = evac * random_.Uniform(1.0, 1.4);
  }
  zone.leaking = true;
  zone.leakStartMs = simMs_;
  zone.leakRiseMs = static_cast<uint64_t>(random_.Uniform(30, 180) * 1000);
  zone.leakHoldMs = static_cast<uint64_t>(random_.Uniform(60, 900) * 1000);
  zone.leakDecayMs = random_.Uniform(60, 400) * 1000;
}

void Plant::Advance(MonitorState& state, uint64_t nowMs) {
  if (nowMs < startMs_) return;
  const double dynamicsMs = static_cast<double>(nowMs - startMs_) * timeScale_;
  // The target is counted from the start and not from the last call, so fractions of a tick are
  // not lost between calls.
  const uint64_t target = static_cast<uint64_t>(dynamicsMs / PLANT_TICK_MS);
  // After a long pause the oldest ticks are skipped and not run. simMs_ then jumps ahead, and
  // timers that ran out in the gap fire in the first ticks that do run.
  if (target > ticks_ + PLANT_MAX_CATCH_UP_TICKS) ticks_ = target - PLANT_MAX_CATCH_UP_TICKS;
  while (ticks_ < target) {
    ++ticks_;
    simMs_ = ticks_ * PLANT_TICK_MS;
    state.simMs = simMs_;
    // The engine time of this tick, so that how often Advance is called changes nothing.
    const uint64_t tickMs = startMs_ + static_cast<uint64_t>(simMs_ / timeScale_);
    // The limit keeps log stamps from lying later than the moment of the call.
    Tick(state, std::min(tickMs, nowMs));
  }
}

// The order matters: StepZones sets flowOk, which the fault word and the measurement read, and the
// sensors come last so that they show the state the cycle has just entered.
void Plant::Tick(MonitorState& state, uint64_t nowMs) {
  StepZones(state);
  StepFaults(state, nowMs);
  StepCycle(state, nowMs);
  StepTrends(state, nowMs);
  UpdateSensors(state);
}

void Plant::StepZones(MonitorState& state) {
  const double leakChance = kSecondsPerTick / kMeanSecondsBetweenLeaks;
  const double flowChance = kSecondsPerTick / kMeanSecondsBetweenFlowLosses;
  for (int z = 0; z < ZONE_COUNT; ++z) {
    ZoneSim& zone = zones_[z];
    ZoneParams& params = state.memory.zones[z];
    // The background gas drifts in small random steps, held between 0 and 4 ppm.
    zone.baseline = std::clamp(zone.baseline + random_.Uniform(-0.017, 0.017), 0.0, 4.0);
    if (zone.leaking) {
      // A leak also gives almost nothing at the start of its rise, so a low value ends it only
      // once the hold is over. Without this test a new leak would stop on the next tick.
      const bool pastHold = simMs_ >= zone.leakStartMs + zone.leakRiseMs + zone.leakHoldMs;
      if (pastHold && LeakPpm(zone) < 0.2) zone.leaking = false;
    } else if (random_.Chance(leakChance)) {
      StartLeak(zone, params);
    }
    // flowLost and the record's flowOk change together; the measuring cycle and the fault word
    // look at flowOk only.
    if (zone.flowLost) {
      if (simMs_ >= zone.flowBackAtMs) {
        zone.flowLost = false;
        params.setFlowOk(1);
      }
    } else if (random_.Chance(flowChance)) {
      zone.flowLost = true;
      zone.flowBackAtMs = simMs_ + static_cast<uint64_t>(random_.Uniform(120, 600) * 1000);
      params.setFlowOk(0);
    }
  }
}

void Plant::StepFaults(MonitorState& state, uint64_t nowMs) {
  // Cleared before the draw below, so a new fault may begin on the tick that ends the old one.
  // Only one transient fault exists at a time.
  if (transientFault_ && simMs_ >= transientEndsAtMs_) transientFault_ = 0;
  if (!transientFault_ && random_.Chance(kSecondsPerTick / kMeanSecondsBetweenFaults)) {
    transientFault_ =
        kTransientFaults[random_.Between(0, static_cast<int>(std::size(kTransientFaults)) - 1)];
    transientEndsAtMs_ = simMs_ + static_cast<uint64_t>(random_.Uniform(30, 300) * 1000);
  }
  // The word is built afresh on each tick, so a flag disappears as soon as its cause does.
  uint16_t word = transientFault_;
  for (int z = 0; z < state.ScannedZones(); ++z) {
    if (!state.memory.zones[z].flowOk()) word |= kFaultZoneFlow;
  }
  const uint16_t before = state.memory.status.faultWord();
  // Logs only when a flag appears. Going from 0x01 to 0x03 leaves 0x02 after the mask and logs the
  // whole word 0x03; going back to 0x01 leaves 0 and logs nothing.
  if (word & ~before) state.LogFault(word, nowMs);
  state.memory.status.setFaultWord(word);
}

void Plant::StepCycle(MonitorState& state, uint64_t nowMs) {
  StatusBlock& status = state.memory.status;
  const int zones = state.ScannedZones();
  // A setup write may have lowered the zone count below the zone being sampled; the scan then goes
  // on from the first zone.
  if (status.activeZone() >= zones) status.setActiveZone(0);
  const bool phaseOver = simMs_ >= state.phaseEndsAtMs;
  switch (status.mode()) {
    case MODE_SCANNING:
      if (!phaseOver) return;
      if (status.state() == STATE_PURGING) {
        status.setState(STATE_SAMPLING);
        state.phaseEndsAtMs = simMs_ + SAMPLE_MS;
      } else if (status.state() == STATE_SAMPLING) {
        // Must come before activeZone moves on, because the reading belongs to the zone whose
        // sampling has just ended.
        Measure(state, status.activeZone(), nowMs);
        const int next = (status.activeZone() + 1) % zones;
        status.setActiveZone(static_cast<uint8_t>(next));
        // The draw is made only when the scan wraps to zone 0, so about one round in ten is
        // followed by a pressure check.
        const bool check = next == 0 && random_.Chance(0.1);
        status.setState(check ? STATE_PRESSURE_CHECK : STATE_PURGING);
        state.phaseEndsAtMs = simMs_ + (check ? PRESSURE_CHECK_MS : PURGE_MS);
      } else {
        // Reached after a pressure check and from any state that scanning does not use, so the
        // cycle always finds its way back to purging.
        status.setState(STATE_PURGING);
        state.phaseEndsAtMs = simMs_ + PURGE_MS;
      }
      return;
    case MODE_HOLDING:
      // The time-out goes before the phase, so a sample that ends on the same tick is not
      // measured. A modeEndsAtMs of 0 keeps the mode until it is released.
      if (state.modeEndsAtMs && simMs_ >= state.modeEndsAtMs) {
        state.StartScanning();
      } else if (phaseOver) {
        // The first phase to end after HoldZone is the purge, which yields no reading. After that
        // the same zone is measured every SAMPLE_MS without another purge.
        if (status.state() == STATE_SAMPLING) Measure(state, status.activeZone(), nowMs);
        status.setState(STATE_SAMPLING);
        state.phaseEndsAtMs = simMs_ + SAMPLE_MS;
      }
      return;
    case MODE_SERVICE:
      if (state.modeEndsAtMs && simMs_ >= state.modeEndsAtMs) state.StartScanning();
      return;
    default:  // diagnostics or a mode the monitor does not know: the cycle stands
      return;
  }
}

// Turns the true concentration into a reading, then updates the peak and the alarm from it. When
// the flow is lost, the last reading, the peak and the alarm all stay as they are.
void Plant::Measure(MonitorState& state, int zone, uint64_t nowMs) {
  ZoneParams& params = state.memory.zones[zone];
  if (!params.flowOk()) return;  // no sample came through the line
  double ppm = std::max(0.0, ZonePpm(zone) + random_.Gaussian(0.0, 0.3));
  // Tested before rounding, so with a limit of 2 a value of 1.96 is stored as 0 and not as 2.0.
  if (ppm < state.memory.system.detectLimitPpm()) ppm = 0.0;
  params.setCurrentPpm(Rounded(ppm, 0.1));
  const uint16_t shown = TruncatedPpm(params.currentPpm());
  // Only a higher value replaces the peak, so its time is that of the first reading to reach it.
  if (shown > params.peakPpm()) {
    params.setPeakPpm(shown);
    params.setPeakTime(state.ClockStamp(nowMs));
  }
  // Uses the stored, rounded reading, so the alarm agrees with the value a master reads.
  const uint8_t level = AlarmLevel(params.currentPpm(), params);
  const uint8_t before = params.alarmState();
  // Manual acknowledgement latches the highest level; automatic follows the reading.
  const uint8_t latched = before > ALARM_EVACUATE ? uint8_t{ALARM_NONE} : before;
  // std::max relies on the alarm constants rising with severity. In manual mode a spill stays a
  // spill when the reading falls to the leak range, until WriteBlock clears it; in automatic mode
  // it drops to a leak at once.
  const uint8_t after =
      state.memory.system.alarmAckMode() == ACK_AUTO ? level : std::max(latched, level);
  if (after != before) {
    params.setAlarmState(after);
    // Both calls read the zone records, so the new state has to be stored first. Unchanged alarms
    // add no log entry.
    state.CountAlarms();
    state.LogAlarmStates(nowMs);
  }
}

void Plant::StepTrends(MonitorState& state, uint64_t nowMs) {
  for (int z = 0; z < state.ScannedZones(); ++z) {
    ZoneSim& zone = zones_[z];
    const uint16_t interval = state.memory.zones[z].logIntervalMinutes();
    // A new interval restarts the wait: changed from 15 to 5 minutes, the next sample comes 5
    // minutes from now and not at the old due time.
    if (interval != zone.trendInterval) {
      zone.trendInterval = interval;
      zone.nextTrendAtMs = simMs_ + interval * 60000ULL;
    }
    if (interval == 0 || simMs_ < zone.nextTrendAtMs) continue;
    // Counts on from the due time and not from simMs_, so late ticks do not shift the rhythm.
    // After a jump in time, overdue samples are taken one per tick.
    zone.nextTrendAtMs += interval * 60000ULL;
    TrendLog& log = state.memory.trendLogs[z];
    // An index beyond the ring starts it again at slot 0 and never reaches past the samples.
    const int slot = log.nextSample() < TREND_SAMPLE_COUNT ? log.nextSample() : 0;
    log.setSampleTime(slot, state.ClockStamp(nowMs));
    log.setSamplePpm(slot, TruncatedPpm(state.memory.zones[z].currentPpm()));
    log.setNextSample(static_cast<uint16_t>((slot + 1) % TREND_SAMPLE_COUNT));
  }
}

void Plant::UpdateSensors(MonitorState& state) {
  const StatusBlock& status = state.memory.status;
  // The active zone is a byte and may lie beyond the array, so it is limited before it is used as
  // an index.
  const int active = std::min<int>(status.activeZone(), ZONE_COUNT - 1);
  const bool sampling =
      status.state() == STATE_SAMPLING && state.memory.zones[active].flowOk() != 0;
  const double target = sampling ? ZonePpm(active) : 0.0;
  // Covers half of the remaining distance on each tick, as gas replaces gas in the bench: from 0
  // towards 100 ppm it gives 50, 75, 87.5.
  benchPpm_ += (target - benchPpm_) * 0.5;
  boxTempC_ = std::clamp(boxTempC_ + random_.Gaussian(0.0, 0.02), 28.0, 36.0);
  benchTempC_ = 45.0 + random_.Gaussian(0.0, 0.03);

  SensorData& s = state.memory.sensors;
  const double ambient = 14.70 + random_.Gaussian(0.0, 0.005);
  const double bench = (sampling ? 13.90 : 14.55) + random_.Gaussian(0.0, 0.02);
  const double ppm = benchPpm_ + random_.Gaussian(0.0, 0.2);
  const double absorbance = std::max(0.0, ppm * 1.1e-4 + random_.Gaussian(0.0, 2e-5));
  const double zero = 2.4500 + random_.Gaussian(0.0, 0.0005);
  // The amount per volume grows with bench pressure and falls with absolute temperature; 273.15
  // turns Celsius into kelvin.
  const double umolBench = ppm * 0.0409 * (bench / 14.696) * (298.15 / (273.15 + benchTempC_));
  s.setAmbientPsia(static_cast<float>(ambient));
  s.setBenchPressurePsia(static_cast<float>(bench));
  s.setPressureSensorVolts(static_cast<float>(0.1 + bench * 0.25));
  s.setVacuumPsia(static_cast<float>(9.80 + random_.Gaussian(0.0, 0.03)));
  s.setBoxTempC(static_cast<float>(boxTempC_));
  s.setBoxTempVolts(static_cast<float>(0.5 + boxTempC_ * 0.01));
  s.setBenchTempC(static_cast<float>(benchTempC_));
  s.setBenchTempVolts(static_cast<float>(0.5 + benchTempC_ * 0.01));
  s.setZeroTempBenchC(44.92f);
  s.setZeroTempBoxC(30.85f);
  // The signal falls exponentially with absorbance. Leaving out the noise, 100 ppm gives an
  // absorbance of 0.011 and lowers 2.45 V to about 2.423 V.
  s.setDetectorVpp(static_cast<float>(zero * std::exp(-absorbance)));
  s.setDetectorAvgVpp(static_cast<float>(zero * std::exp(-absorbance * 0.98)));
  s.setZeroVpp(static_cast<float>(zero));
  // A normal draw can fall below 0, which a noise amplitude cannot.
  s.setNoiseVpp(static_cast<float>(std::fabs(random_.Gaussian(0.0012, 0.0003))));
  s.setAvgAbsorbance(static_cast<float>(absorbance));
  s.setPpmBench(static_cast<float>(ppm));
  s.setPpmStp(static_cast<float>(ppm * 14.696 / bench));
  s.setUmolPerLitreBench(static_cast<float>(umolBench));
  s.setUmolPerLitreAmbient(static_cast<float>(umolBench * ambient / bench));
}

// Replaces the setup, the status and the plant's zone data with a running eight-zone site. The
// zones come before the history, which needs their levels and baselines, and the status comes
// after it, because the alarm count depends on the alarm that the history leaves standing.
void Plant::Populate(MonitorState& state, uint64_t nowMs) {
  MonitorMemory& m = state.memory;
  m.system = InitialSystemParams();
  m.system.setFirmwareRevision(1.51f);  // a revision the program supports (1.2X-1.5X)
  m.system.setSerialNumber(10342);
  m.system.setLocation("NORTH PLANT");
  m.system.setAudibleAlarm(AUDIBLE_ALARM);
  m.system.setAlarmAckMode(ACK_MANUAL);
  m.system.setZoneCount(kPlantZones);
  m.system.setDetectLimitPpm(2);

  m.cal = InitialCalTable();
  m.cal.setCalFactor(GAS_NH3, 0.9850f);
  m.cal.setCalFactor(2, 0.9920f);
  m.cal.setCalFactor(12, 1.0320f);
  m.cal.setCalFactor(20, 1.0150f);
  m.cal.setUserGasName(0, "R448A");
  m.cal.setUserGasCurve(0, 12);

  for (int z = 0; z < ZONE_COUNT; ++z) {
    ZoneParams& zone = m.zones[z];
    zone = ZoneParams{};
    if (z < kPlantZones) {
      const ZoneSetup& setup = kZoneSetups[z];
      zone.setLocation(setup.location);
      zone.setRefrigerant(setup.refrigerant);
      zone.setDistanceFeet(setup.distanceFeet);
      zone.setZoneTempC(setup.tempC);
      zone.setLeakLevelPpm(setup.leak);
      zone.setSpillLevelPpm(setup.spill);
      zone.setEvacLevelPpm(setup.evac);
    } else {
      char name[TEXT_FIELD_SIZE];
      // Zone names count from 1, so index 8 becomes "SPARE 09".
      std::snprintf(name, sizeof name, "SPARE %02d", z + 1);
      zone.setLocation(name);
      zone.setRefrigerant(GAS_NH3);
      zone.setZoneTempC(20);
      zone.setLeakLevelPpm(25);
      zone.setSpillLevelPpm(150);
      zone.setEvacLevelPpm(300);
    }
    zone.setFlowOk(1);
    zone.setLogIntervalMinutes(kLogIntervalMinutes);
    zones_[z] = ZoneSim{};
    zones_[z].baseline = random_.Uniform(0.2, 2.5);
    // Matches the interval stored in the record, so StepTrends does not take the first tick for a
    // change of interval.
    zones_[z].trendInterval = kLogIntervalMinutes;
    zones_[z].nextTrendAtMs = simMs_ + kLogIntervalMinutes * 60000ULL;
  }
  FillHistory(state, nowMs);

  m.status = StatusBlock{};
  m.status.setMode(MODE_SCANNING);
  m.status.setState(STATE_SAMPLING);
  m.status.setAnalogOption(OPTION_INSTALLED);
  // Has to follow both FillHistory, which sets the standing alarm, and the reset of the status
  // block, which would wipe the count.
  state.CountAlarms();
  state.phaseEndsAtMs = simMs_ + SAMPLE_MS;
  state.modeEndsAtMs = 0;
  // Four passes close 15/16 of the bench's distance to its target, so the first values read are
  // not those of an empty bench.
  for (int i = 0; i < 4; ++i) UpdateSensors(state);
}

// The last 100 trend samples of the plant's zones, their peaks, the alarm that still stands, and
// 20 entries each of alarm and fault history, all stamped before now on the monitor's clock.
void Plant::FillHistory(MonitorState& state, uint64_t nowMs) {
  MonitorMemory& m = state.memory;
  const int64_t intervalMs = kLogIntervalMinutes * 60000LL;
  const int64_t now = state.ClockMs(nowMs);
  // Rounds down to a whole interval, so at 10:07 the newest sample is stamped 10:00 and the one
  // before it 09:45.
  const int64_t lastSample = now - now % intervalMs;
  auto stampAt = [](int64_t civilMs) { return MakeDigitStamp(CivilTime(civilMs)); };
  int64_t alarmAtMs = lastSample;

  for (int z = 0; z < kPlantZones; ++z) {
    ZoneParams& zone = m.zones[z];
    TrendLog& log = m.trendLogs[z];
    // The ring starts at a random place, as in a monitor that has long been running. It is set
    // before the loop because TrendSlot works from this log.
    log.setNextSample(static_cast<uint16_t>(random_.Between(0, TREND_SAMPLE_COUNT - 1)));
    // One past leak in some zones, a recent one in the zone still in alarm.
    const bool leaked = z == kAlarmedZone || random_.Chance(0.5);
    // Centre and width are counted in samples back from now: a centre of 8 is two hours ago at
    // 15-minute intervals.
    const double center = z == kAlarmedZone ? random_.Uniform(3, 6) : random_.Uniform(8, 95);
    const double width = random_.Uniform(1.5, 5);
    // The alarmed zone has a leak level of 50, so its height is 70 to 110 ppm. Even if the nearest
    // sample lies half a step from the centre of the narrowest leak, about 62 ppm remain, which is
    // enough to raise the leak alarm.
    const double height = LeakReference(zone) * (z == kAlarmedZone ? random_.Uniform(1.4, 2.2)
                                                                   : random_.Uniform(0.4, 3.0));
    // Below any possible sample, so the newest one is taken as the first peak even when it is 0.
    double peak = -1;
    int peakAge = 0;
    for (int age = 0; age < TREND_SAMPLE_COUNT; ++age) {
      double ppm = std::max(0.0, zones_[z].baseline + random_.Gaussian(0.0, 0.4));
      if (leaked) ppm += height * std::exp(-std::pow((age - center) / width, 2));
      const int slot = TrendSlot(log, age);
      log.setSampleTime(slot, stampAt(lastSample - age * intervalMs));
      log.setSamplePpm(slot, TruncatedPpm(static_cast<float>(ppm)));
      if (ppm > peak) {
        peak = ppm;
        peakAge = age;
      }
      // Age 0 is the newest sample, so the current reading agrees with the end of the trend.
      if (age == 0) zone.setCurrentPpm(Rounded(ppm, 0.1));
    }
    zone.setPeakPpm(TruncatedPpm(static_cast<float>(peak)));
    zone.setPeakTime(stampAt(lastSample - peakAge * intervalMs));
    if (z == kAlarmedZone) {
      // Uses the peak and not the current reading, because with manual acknowledgement the alarm
      // outlasts the gas that raised it.
      zone.setAlarmState(AlarmLevel(peak, zone));
      alarmAtMs = lastSample - peakAge * intervalMs;
    }
  }

  // Alarm history, oldest first, ending with the alarm that still stands.
  AlarmLog& alarms = m.alarmLog;
  const int newestAlarm = random_.Between(0, LOG_ENTRY_COUNT - 1);
  int64_t at = alarmAtMs;
  for (int age = 0; age < LOG_ENTRY_COUNT; ++age) {
    // Adding the ring size keeps the index from going negative: with the newest entry at 3, age 5
    // gives (3 - 5 + 20) % 20 = 18.
    const int entry = (newestAlarm - age + LOG_ENTRY_COUNT) % LOG_ENTRY_COUNT;
    // The entries of odd ages are acknowledgements: every zone clear.
    if (age == 0) {
      // The newest entry repeats the zones' real states, so log and zone records agree on the
      // standing alarm.
      for (int z = 0; z < ZONE_COUNT; ++z) alarms.setAlarmState(entry, z, m.zones[z].alarmState());
    } else if (age % 2 == 0) {
      const int z = random_.Between(0, kPlantZones - 1);
      const double kind = random_.Uniform();
      alarms.setAlarmState(entry, z,
                           kind < 0.6   ? ALARM_LEAK
                           : kind < 0.9 ? ALARM_SPILL
                                        : ALARM_EVACUATE);
    }
    alarms.setAlarmTime(entry, stampAt(at));
    // Each older entry lies 2 to 30 hours further back, so the stamps fall steadily with age.
    at -= static_cast<int64_t>(random_.Uniform(2, 30) * 3600000.0);
  }
  alarms.setCurrentEntry(static_cast<uint8_t>(newestAlarm));

  FaultLog& faults = m.faultLog;
  const int newestFault = random_.Between(0, LOG_ENTRY_COUNT - 1);
  at = now - static_cast<int64_t>(random_.Uniform(1, 20) * 3600000.0);
  for (int age = 0; age < LOG_ENTRY_COUNT; ++age) {
    const int entry = (newestFault - age + LOG_ENTRY_COUNT) % LOG_ENTRY_COUNT;
    uint16_t word =
        kLoggedFaults[random_.Between(0, static_cast<int>(std::size(kLoggedFaults)) - 1)];
    // A quarter of the entries get a second draw; if it picks the same flag, the OR leaves the
    // word unchanged.
    if (random_.Chance(0.25))
      word |= kLoggedFaults[random_.Between(0, static_cast<int>(std::size(kLoggedFaults)) - 1)];
    faults.setFaultBits(entry, 0, static_cast<uint8_t>(word & 0xFF));
    faults.setFaultBits(entry, 1, static_cast<uint8_t>(word >> 8));
    faults.setFaultTime(entry, stampAt(at));
    at -= static_cast<int64_t>(random_.Uniform(6, 72) * 3600000.0);
  }
  // LogFault continues after this entry, so the first live fault overwrites the oldest one of the
  // history.
  faults.setCurrentEntry(static_cast<uint8_t>(newestFault));
}

}  // namespace sim
