/*
 * Runs the simulated monitor without pacing and checks the plant behind it: the memory it starts
 * with, the readings, alarms, faults and trend samples it writes as time passes, and its
 * repeatability by seed. Tests make a monitor, may change its memory directly, move it with
 * Advance to rising millisecond times and read the same memory back. The time scale multiplies
 * plant time against those milliseconds, so hours of plant life fit in a short loop, while the
 * monitor's own clock keeps to the unscaled time.
 */
#include "sim/plant.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "model/enumerations.h"
#include "sim/wall_clock.h"
#include "sim_test_support.h"

namespace {

// Works out the alarm state from the current reading, highest level first, so a reading above
// several levels gives the most severe one. A level of zero is skipped, because any reading would
// reach it. With a leak level of 2 and the others zero, 2.0 ppm gives ALARM_LEAK and 1.9 ppm
// ALARM_NONE.
uint8_t Level(const ZoneParams& zone) {
  const float ppm = zone.currentPpm();
  if (zone.evacLevelPpm() && ppm >= zone.evacLevelPpm()) return ALARM_EVACUATE;
  if (zone.spillLevelPpm() && ppm >= zone.spillLevelPpm()) return ALARM_SPILL;
  if (zone.leakLevelPpm() && ppm >= zone.leakLevelPpm()) return ALARM_LEAK;
  return ALARM_NONE;
}

// Only the success of the decoding counts; the decoded time is thrown away.
bool ValidStamp(const DigitStamp& stamp) {
  StampTime t;
  return DecodeDigitStamp(stamp, &t);
}

// The scale is plant time per monitor time: at 3600, one millisecond given to Advance is 3.6 plant
// seconds.
sim::SimOptions Scaled(double scale, uint32_t seed = 1) {
  sim::SimOptions o = simtest::Quick();
  o.timeScale = scale;
  o.seed = seed;
  return o;
}

TEST(Plant, StartsAsASmallRunningPlantWithAPast) {
  auto monitor = simtest::MakeMonitor();
  const sim::MonitorMemory& m = monitor->Memory();
  const int zones = m.system.zoneCount();
  EXPECT_EQ(zones, 8);
  // A revision the program names as supported (1.2X to 1.5X), as the overview shows it.
  char revision[16];
  std::snprintf(revision, sizeof revision, "%4.2f",
                static_cast<double>(m.system.firmwareRevision()));
  EXPECT_TRUE(std::strlen(revision) == 4 && revision[0] == '1' && revision[1] == '.' &&
              revision[2] >= '2' && revision[2] <= '5')
      << revision;
  EXPECT_EQ(m.status.mode(), MODE_SCANNING);
  EXPECT_EQ(m.status.state(), STATE_SAMPLING);
  int inAlarm = 0;
  std::set<std::string> names;
  // Zones past the configured count still need a name, flow and a log interval; the peak and trend
  // checks further down are for configured zones only.
  for (int z = 0; z < ZONE_COUNT; ++z) {
    const ZoneParams& zone = m.zones[z];
    names.insert(zone.location());
    inAlarm += zone.alarmState() != ALARM_NONE;
    EXPECT_NE(zone.flowOk(), 0);
    EXPECT_GT(zone.logIntervalMinutes(), 0);
    if (z >= zones) continue;
    EXPECT_TRUE(ValidStamp(zone.peakTime())) << z;
    EXPECT_GE(zone.peakPpm(), TruncatedPpm(zone.currentPpm()));
    // A full trend log, one sample per log interval back from the newest.
    const TrendLog& log = m.trendLogs[z];
    EXPECT_LT(log.nextSample(), TREND_SAMPLE_COUNT);
    StampTime newer;
    // Age 0 is the newest sample and starts the walk back. Each older stamp must lie exactly one
    // interval before its neighbour, 300000 ms for an interval of 5 minutes.
    ASSERT_TRUE(DecodeDigitStamp(log.sampleTime(TrendSlot(log, 0)), &newer));
    for (int age = 1; age < TREND_SAMPLE_COUNT; ++age) {
      StampTime older;
      ASSERT_TRUE(DecodeDigitStamp(log.sampleTime(TrendSlot(log, age)), &older)) << age;
      EXPECT_EQ(sim::CivilMs(newer) - sim::CivilMs(older), zone.logIntervalMinutes() * 60000LL);
      EXPECT_LE(log.samplePpm(TrendSlot(log, age)), zone.peakPpm());
      newer = older;
    }
  }
  // The set drops duplicates, so a name used by two zones would lower the count.
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(inAlarm, 1);
  EXPECT_EQ(m.status.alarms(), 1);

  for (int entry = 0; entry < LOG_ENTRY_COUNT; ++entry) {
    EXPECT_TRUE(ValidStamp(m.alarmLog.alarmTime(entry))) << entry;
    EXPECT_TRUE(ValidStamp(m.faultLog.faultTime(entry))) << entry;
    EXPECT_NE(m.faultLog.faultBits(entry, 0) | m.faultLog.faultBits(entry, 1), 0);
  }
  const int newest = m.alarmLog.currentEntry();
  // These two stop the test when they fail, since the newest alarm entry is used as an index just
  // below.
  ASSERT_LT(newest, LOG_ENTRY_COUNT);
  ASSERT_LT(m.faultLog.currentEntry(), LOG_ENTRY_COUNT);
  // An alarm log entry holds the state of all zones at once, so the newest one must agree with the
  // zones as they stand now.
  for (int z = 0; z < ZONE_COUNT; ++z) {
    EXPECT_EQ(m.alarmLog.alarmState(newest, z), m.zones[z].alarmState());
  }

  const SensorData& s = m.sensors;
  EXPECT_NEAR(s.ambientPsia(), 14.7, 0.2);
  EXPECT_NEAR(s.benchTempC(), 45.0, 1.0);
  EXPECT_NEAR(s.boxTempC(), 31.0, 3.0);
  EXPECT_NEAR(s.zeroVpp(), 2.45, 0.05);
  EXPECT_GT(s.detectorVpp(), 2.0f);
  EXPECT_LT(s.vacuumPsia(), s.ambientPsia());
}

TEST(Plant, TheSameSeedGivesTheSameRunHoweverOftenItIsAdvanced) {
  auto a = simtest::MakeMonitor(Scaled(60, 5));
  auto b = simtest::MakeMonitor(Scaled(60, 5));
  auto c = simtest::MakeMonitor(Scaled(60, 6));
  // That is 360000 ms. Steps of 777 ms do not divide it, so b stops at 359751 and needs one more
  // call to reach the same end as a.
  const uint64_t end = 6 * 3600 * 1000 / 60;  // six hours of plant time
  a->Advance(end);
  for (uint64_t t = 0; t <= end; t += 777) b->Advance(t);
  b->Advance(end);
  c->Advance(end);
  // The whole memory image is compared, so a single byte that depends on how the time was cut up
  // fails the test.
  EXPECT_EQ(std::memcmp(&a->Memory(), &b->Memory(), sizeof(sim::MonitorMemory)), 0);
  EXPECT_NE(std::memcmp(&a->Memory(), &c->Memory(), sizeof(sim::MonitorMemory)), 0);
  EXPECT_EQ(a->Dynamics().Ticks(), 6u * 3600);
}

TEST(Plant, ScanningStepsThroughTheConfiguredZones) {
  auto monitor = simtest::MakeMonitor();
  // Set before the first Advance, so the scan wraps after zone 2. Polls that find the same zone
  // again are folded into one visit.
  monitor->Memory().system.setZoneCount(3);
  std::vector<int> visits;
  for (uint64_t t = 0; t < 200000; t += 1000) {
    monitor->Advance(t);
    const int zone = monitor->Memory().status.activeZone();
    if (visits.empty() || visits.back() != zone) visits.push_back(zone);
  }
  // Seven visits hold at least six steps, which is two full rounds of three zones, so the wrap is
  // covered.
  ASSERT_GT(visits.size(), 6u);
  for (size_t i = 1; i < visits.size(); ++i) EXPECT_EQ(visits[i], (visits[i - 1] + 1) % 3);
  // One zone takes a purge and a sample.
  EXPECT_NEAR(200000.0 / visits.size(), static_cast<double>(sim::PURGE_MS + sim::SAMPLE_MS),
              2000.0);
}

TEST(Plant, MeasuredZonesGetReadingsPeaksAndAlarmsByTheirLevels) {
  auto monitor = simtest::MakeMonitor(Scaled(3600));
  sim::MonitorMemory& m = monitor->Memory();
  // With automatic acknowledgement the state must fall with the reading as well as rise, which is
  // why the loop can demand equality with Level.
  m.system.setAlarmAckMode(ACK_AUTO);
  m.system.setDetectLimitPpm(0);
  for (int z = 0; z < ZONE_COUNT; ++z) {
    m.zones[z].setAlarmState(ALARM_NONE);
    m.zones[z].setCurrentPpm(0.0f);
    m.zones[z].setLeakLevelPpm(2);  // near the background, so states change often
  }
  // The states were changed directly in memory, so the count in the status block is brought into
  // line before the loop compares it, from t = 0 on.
  monitor->State().CountAlarms();
  const int alarmEntry = m.alarmLog.currentEntry();
  int changes = 0;
  uint8_t last[ZONE_COUNT] = {};
  for (uint64_t t = 0; t < 48 * 1000; t += 10) {  // 48 hours of plant time
    monitor->Advance(t);
    int inAlarm = 0;
    for (int z = 0; z < m.system.zoneCount(); ++z) {
      const ZoneParams& zone = m.zones[z];
      ASSERT_EQ(zone.alarmState(), Level(zone)) << "zone " << z << " at " << t;
      ASSERT_GE(zone.peakPpm(), TruncatedPpm(zone.currentPpm()));
      ASSERT_GE(zone.currentPpm(), 0.0f);
      changes += zone.alarmState() != last[z];
      last[z] = zone.alarmState();
      inAlarm += zone.alarmState() != ALARM_NONE;
    }
    ASSERT_EQ(m.status.alarms(), inAlarm);
  }
  EXPECT_GT(changes, 20);
  EXPECT_NE(m.alarmLog.currentEntry(), alarmEntry);
  // Leaks reached the higher levels somewhere.
  bool spill = false;
  for (int e = 0; e < LOG_ENTRY_COUNT; ++e) {
    for (int z = 0; z < ZONE_COUNT; ++z) spill |= m.alarmLog.alarmState(e, z) >= ALARM_LEAK;
  }
  EXPECT_TRUE(spill);
}

TEST(Plant, ManualAcknowledgementLatchesTheHighestLevel) {
  auto monitor = simtest::MakeMonitor(Scaled(3600));
  sim::MonitorMemory& m = monitor->Memory();
  for (uint64_t t = 0; t < 24 * 1000; t += 10) {
    monitor->Advance(t);
    for (int z = 0; z < m.system.zoneCount(); ++z) {
      // Only a lower bound holds here: a latched zone may keep a higher state after its reading
      // has fallen. The acknowledge mode is left as the monitor starts with it.
      ASSERT_GE(m.zones[z].alarmState(), Level(m.zones[z])) << "zone " << z << " at " << t;
    }
  }
}

TEST(Plant, FaultsSetTheFaultWordAndAreLogged) {
  auto monitor = simtest::MakeMonitor(Scaled(20000));
  sim::MonitorMemory& m = monitor->Memory();
  const int firstEntry = m.faultLog.currentEntry();
  int entries = 0, lastEntry = firstEntry;
  // 12960 steps of 1 ms, each worth 20 plant seconds.
  for (uint64_t t = 0; t < 3 * 24 * 3600 * 1000ULL / 20000; t += 1) {  // three days
    monitor->Advance(t);
    bool noFlow = false;
    for (int z = 0; z < m.system.zoneCount(); ++z) noFlow |= m.zones[z].flowOk() == 0;
    // The flow bit belongs to the second fault byte, the high half of the word, hence the shift by
    // 8. It must be set exactly while at least one configured zone has no flow.
    ASSERT_EQ((m.status.faultWord() & (FAULT1_ZONE_FLOW << 8)) != 0, noFlow) << t;
    // A new entry shows as a changed index, so several entries within one step count once.
    if (m.faultLog.currentEntry() != lastEntry) {
      lastEntry = m.faultLog.currentEntry();
      ++entries;
      const int bits = m.faultLog.faultBits(lastEntry, 0) | m.faultLog.faultBits(lastEntry, 1) << 8;
      EXPECT_NE(bits, 0);
      EXPECT_TRUE(ValidStamp(m.faultLog.faultTime(lastEntry)));
    }
  }
  EXPECT_GT(entries, 5);
}

TEST(Plant, TrendSamplesEveryLogInterval) {
  auto monitor = simtest::MakeMonitor(Scaled(60));  // a plant minute every second
  sim::MonitorMemory& m = monitor->Memory();
  m.zones[0].setLogIntervalMinutes(1);
  m.zones[1].setLogIntervalMinutes(0);  // not logged
  m.zones[2].setLogIntervalMinutes(5);
  // A copy, not a reference, so that it can show later that the unlogged zone's trend stayed
  // untouched.
  const TrendLog before1 = m.trendLogs[1];
  const int next0 = m.trendLogs[0].nextSample(), next2 = m.trendLogs[2].nextSample();
  // The plant sees the new intervals at its first tick (one plant second) and samples one
  // interval later, then every interval: ten plant minutes on, ten samples and two.
  const uint64_t end = 10017;  // 601 plant seconds
  // 10017 ms at scale 60 is 601.02 plant seconds: one tick to see the intervals and 600 for ten
  // samples. Stopping at 10000 would miss the tenth.
  for (uint64_t t = 0; t <= end; t += 100) monitor->Advance(t);
  monitor->Advance(end);
  // The log is a ring, so the expected index wraps at TREND_SAMPLE_COUNT.
  EXPECT_EQ(m.trendLogs[0].nextSample(), (next0 + 10) % TREND_SAMPLE_COUNT);
  EXPECT_EQ(m.trendLogs[2].nextSample(), (next2 + 2) % TREND_SAMPLE_COUNT);
  EXPECT_EQ(std::memcmp(&before1, &m.trendLogs[1], sizeof before1), 0);
  // The newest sample is the last reading, stamped with the monitor's clock when it was taken;
  // a plant minute is a second of the monitor's clock.
  const TrendLog& log = m.trendLogs[0];
  EXPECT_EQ(DigitStampText(log.sampleTime(TrendSlot(log, 0))),
            DigitStampText(monitor->State().ClockStamp(end)));
  // Nine samples back is nine plant minutes, which is 9000 ms on the monitor's clock.
  EXPECT_EQ(DigitStampText(log.sampleTime(TrendSlot(log, 9))),
            DigitStampText(monitor->State().ClockStamp(end - 9000)));
  EXPECT_EQ(log.samplePpm(TrendSlot(log, 0)), TruncatedPpm(m.zones[0].currentPpm()));
}

TEST(Plant, TheTimeScaleSpeedsTheDynamicsOnly) {
  auto normal = simtest::MakeMonitor(Scaled(1));
  auto fast = simtest::MakeMonitor(Scaled(60));
  normal->Advance(10000);
  fast->Advance(10000);
  // A tick is one plant second: 10 s at scale 1 give 10 ticks, at scale 60 they give 600, yet both
  // clocks show the same time.
  EXPECT_EQ(normal->Dynamics().Ticks(), 10u);
  EXPECT_EQ(fast->Dynamics().Ticks(), 600u);
  EXPECT_EQ(DigitStampText(normal->State().ClockStamp(10000)),
            DigitStampText(fast->State().ClockStamp(10000)));
}

}  // namespace
