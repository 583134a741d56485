#include "model/blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

const DigitStamp kStamp = {{1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 3, 0}};

// The offsets a setter changes in a block whose every byte was 0xA5.
template <typename Block>
std::vector<size_t> ChangedBytes(const std::function<void(Block&)>& set) {
  Block block;
  std::memset(block.bytes, 0xA5, sizeof block.bytes);
  set(block);
  std::vector<size_t> changed;
  for (size_t i = 0; i < sizeof block.bytes; ++i) {
    if (block.bytes[i] != 0xA5) changed.push_back(i);
  }
  return changed;
}

std::vector<size_t> Range(size_t offset, size_t width) {
  std::vector<size_t> r;
  for (size_t i = 0; i < width; ++i) r.push_back(offset + i);
  return r;
}

template <typename Block>
struct FieldCase {
  const char* field;
  size_t offset;
  size_t width;
  std::function<void(Block&)> set;
  std::function<bool(const Block&)> readsBack;
};

template <typename Block>
void CheckFields(const std::vector<FieldCase<Block>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ChangedBytes<Block>(c.set), Range(c.offset, c.width));
    Block block;
    c.set(block);
    EXPECT_TRUE(c.readsBack(block));
  }
}

bool SameStamp(const DigitStamp& a, const DigitStamp& b) {
  return std::memcmp(a.digits, b.digits, sizeof a.digits) == 0;
}

TEST(Blocks, SystemParamsFieldsLieAtTheirOffsets) {
  using B = SystemParams;
  CheckFields<B>({
      {"firmwareRevision", 2, 4, [](B& b) { b.setFirmwareRevision(1.5f); },
       [](const B& b) { return b.firmwareRevision() == 1.5f; }},
      {"serialNumber", 6, 2, [](B& b) { b.setSerialNumber(0x1234); },
       [](const B& b) { return b.serialNumber() == 0x1234; }},
      {"nodeAddress", 8, 1, [](B& b) { b.setNodeAddress(7); },
       [](const B& b) { return b.nodeAddress() == 7; }},
      {"location", 9, 13, [](B& b) { b.setLocation("PLANT ROOM A"); },
       [](const B& b) { return b.location() == "PLANT ROOM A"; }},
      {"stopBits", 22, 1, [](B& b) { b.setStopBits(2); },
       [](const B& b) { return b.stopBits() == 2; }},
      {"audibleAlarm", 23, 1, [](B& b) { b.setAudibleAlarm(-2); },
       [](const B& b) { return b.audibleAlarm() == -2 && b.bytes[23] == 0xFE; }},
      {"alarmAckMode", 24, 1, [](B& b) { b.setAlarmAckMode(1); },
       [](const B& b) { return b.alarmAckMode() == 1; }},
      {"zoneCount", 25, 1, [](B& b) { b.setZoneCount(16); },
       [](const B& b) { return b.zoneCount() == 16; }},
      {"rezeroMode", 39, 1, [](B& b) { b.setRezeroMode(1); },
       [](const B& b) { return b.rezeroMode() == 1; }},
      {"zoneHoldMinutes", 40, 2, [](B& b) { b.setZoneHoldMinutes(999); },
       [](const B& b) { return b.zoneHoldMinutes() == 999; }},
      {"detectLimitPpm", 42, 1, [](B& b) { b.setDetectLimitPpm(99); },
       [](const B& b) { return b.detectLimitPpm() == 99; }},
      {"loop2Factor", 44, 4, [](B& b) { b.setLoop2Factor(0.016f); },
       [](const B& b) { return b.loop2Factor() == 0.016f; }},
      {"serviceTimeMinutes", 48, 2, [](B& b) { b.setServiceTimeMinutes(241); },
       [](const B& b) { return b.serviceTimeMinutes() == 241; }},
      {"rs485BaudIndex", 50, 2, [](B& b) { b.setRs485BaudIndex(0x0D0C); },
       [](const B& b) { return b.rs485BaudIndex() == 0x0D0C; }},
  });
}

TEST(Blocks, StatusBlockFieldsLieAtTheirOffsets) {
  using B = StatusBlock;
  CheckFields<B>({
      {"mode", 0, 1, [](B& b) { b.setMode(3); }, [](const B& b) { return b.mode() == 3; }},
      {"state", 1, 1, [](B& b) { b.setState(4); }, [](const B& b) { return b.state() == 4; }},
      {"activeZone", 3, 1, [](B& b) { b.setActiveZone(15); },
       [](const B& b) { return b.activeZone() == 15; }},
      {"alarms", 5, 1, [](B& b) { b.setAlarms(12); }, [](const B& b) { return b.alarms() == 12; }},
      {"analogOption", 7, 1, [](B& b) { b.setAnalogOption(1); },
       [](const B& b) { return b.analogOption() == 1; }},
      {"faultWord", 8, 2, [](B& b) { b.setFaultWord(0x1A2); },
       [](const B& b) { return b.faultWord() == 0x1A2 && b.bytes[8] == 0xA2 && b.bytes[9] == 1; }},
  });
}

TEST(Blocks, ZoneParamsFieldsLieAtTheirOffsets) {
  using B = ZoneParams;
  CheckFields<B>({
      {"location", 0, 13, [](B& b) { b.setLocation("COLD STORE 1"); },
       [](const B& b) { return b.location() == "COLD STORE 1"; }},
      {"flowOk", 13, 1, [](B& b) { b.setFlowOk(1); }, [](const B& b) { return b.flowOk() == 1; }},
      {"refrigerant", 14, 1, [](B& b) { b.setRefrigerant(31); },
       [](const B& b) { return b.refrigerant() == 31; }},
      {"distanceFeet", 15, 2, [](B& b) { b.setDistanceFeet(500); },
       [](const B& b) { return b.distanceFeet() == 500; }},
      {"zoneTempC", 17, 2, [](B& b) { b.setZoneTempC(-20); },
       [](const B& b) {
         return b.zoneTempC() == -20 && b.bytes[17] == 0xEC && b.bytes[18] == 0xFF;
       }},
      {"currentPpm", 23, 4, [](B& b) { b.setCurrentPpm(12.9f); },
       [](const B& b) { return b.currentPpm() == 12.9f; }},
      {"alarmState", 28, 1, [](B& b) { b.setAlarmState(2); },
       [](const B& b) { return b.alarmState() == 2; }},
      {"leakLevelPpm", 29, 2, [](B& b) { b.setLeakLevelPpm(25); },
       [](const B& b) { return b.leakLevelPpm() == 25; }},
      {"spillLevelPpm", 31, 2, [](B& b) { b.setSpillLevelPpm(100); },
       [](const B& b) { return b.spillLevelPpm() == 100; }},
      {"evacLevelPpm", 33, 2, [](B& b) { b.setEvacLevelPpm(999); },
       [](const B& b) { return b.evacLevelPpm() == 999; }},
      {"peakPpm", 35, 2, [](B& b) { b.setPeakPpm(65535); },
       [](const B& b) { return b.peakPpm() == 65535; }},
      {"peakTime", 37, 12, [](B& b) { b.setPeakTime(kStamp); },
       [](const B& b) { return SameStamp(b.peakTime(), kStamp); }},
      {"logIntervalMinutes", 76, 2, [](B& b) { b.setLogIntervalMinutes(9999); },
       [](const B& b) { return b.logIntervalMinutes() == 9999; }},
  });
}

TEST(Blocks, CalTableFieldsLieAtTheirOffsets) {
  using B = CalTable;
  CheckFields<B>({
      {"calFactor[0]", 0, 4, [](B& b) { b.setCalFactor(0, 1.25f); },
       [](const B& b) { return b.calFactor(0) == 1.25f; }},
      {"calFactor[32]", 128, 4, [](B& b) { b.setCalFactor(32, 0.5f); },
       [](const B& b) { return b.calFactor(32) == 0.5f; }},
      {"userGasCurve[2]", 134, 1, [](B& b) { b.setUserGasCurve(2, 12); },
       [](const B& b) { return b.userGasCurve(2) == 12; }},
      {"userGasName[0]", 135, 13, [](B& b) { b.setUserGasName(0, "R448A"); },
       [](const B& b) { return b.userGasName(0) == "R448A"; }},
      {"userGasName[2]", 161, 13, [](B& b) { b.setUserGasName(2, "R449A"); },
       [](const B& b) { return b.userGasName(2) == "R449A"; }},
  });
}

TEST(Blocks, SensorDataFieldsLieAtTheirOffsets) {
  using B = SensorData;
  using Setter = void (B::*)(float);
  using Getter = float (B::*)() const;
  const struct {
    const char* field;
    size_t offset;
    Setter set;
    Getter get;
  } fields[] = {
      {"benchPressurePsia", 0, &B::setBenchPressurePsia, &B::benchPressurePsia},
      {"pressureSensorVolts", 4, &B::setPressureSensorVolts, &B::pressureSensorVolts},
      {"vacuumPsia", 8, &B::setVacuumPsia, &B::vacuumPsia},
      {"ambientPsia", 12, &B::setAmbientPsia, &B::ambientPsia},
      {"boxTempC", 16, &B::setBoxTempC, &B::boxTempC},
      {"boxTempVolts", 20, &B::setBoxTempVolts, &B::boxTempVolts},
      {"benchTempC", 24, &B::setBenchTempC, &B::benchTempC},
      {"benchTempVolts", 28, &B::setBenchTempVolts, &B::benchTempVolts},
      {"zeroTempBenchC", 32, &B::setZeroTempBenchC, &B::zeroTempBenchC},
      {"zeroTempBoxC", 36, &B::setZeroTempBoxC, &B::zeroTempBoxC},
      {"detectorVpp", 42, &B::setDetectorVpp, &B::detectorVpp},
      {"detectorAvgVpp", 46, &B::setDetectorAvgVpp, &B::detectorAvgVpp},
      {"zeroVpp", 50, &B::setZeroVpp, &B::zeroVpp},
      {"noiseVpp", 54, &B::setNoiseVpp, &B::noiseVpp},
      {"avgAbsorbance", 62, &B::setAvgAbsorbance, &B::avgAbsorbance},
      {"ppmBench", 66, &B::setPpmBench, &B::ppmBench},
      {"ppmStp", 70, &B::setPpmStp, &B::ppmStp},
      {"umolPerLitreBench", 74, &B::setUmolPerLitreBench, &B::umolPerLitreBench},
      {"umolPerLitreAmbient", 78, &B::setUmolPerLitreAmbient, &B::umolPerLitreAmbient},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    EXPECT_EQ(ChangedBytes<B>([&](B& b) { (b.*f.set)(-3.5f); }), Range(f.offset, 4));
    B b;
    (b.*f.set)(14.7f);
    EXPECT_EQ((b.*f.get)(), 14.7f);
  }
}

TEST(Blocks, LogEntriesLieInTheirSlots) {
  CheckFields<FaultLog>({
      {"faultBits[0][0]", 0, 1, [](FaultLog& b) { b.setFaultBits(0, 0, FAULT0_BOX_TEMP); },
       [](const FaultLog& b) { return b.faultBits(0, 0) == FAULT0_BOX_TEMP; }},
      {"faultBits[19][1]", 39, 1, [](FaultLog& b) { b.setFaultBits(19, 1, FAULT1_CLIPPING); },
       [](const FaultLog& b) { return b.faultBits(19, 1) == FAULT1_CLIPPING; }},
      {"faultTime[0]", 40, 12, [](FaultLog& b) { b.setFaultTime(0, kStamp); },
       [](const FaultLog& b) { return SameStamp(b.faultTime(0), kStamp); }},
      {"faultTime[19]", 287, 12, [](FaultLog& b) { b.setFaultTime(19, kStamp); },
       [](const FaultLog& b) { return SameStamp(b.faultTime(19), kStamp); }},
      {"currentEntry", 300, 1, [](FaultLog& b) { b.setCurrentEntry(19); },
       [](const FaultLog& b) { return b.currentEntry() == 19; }},
  });
  CheckFields<AlarmLog>({
      {"alarmStates[0][0]", 0, 1, [](AlarmLog& b) { b.setAlarmState(0, 0, 3); },
       [](const AlarmLog& b) { return b.alarmState(0, 0) == 3; }},
      {"alarmStates[1][3]", 19, 1, [](AlarmLog& b) { b.setAlarmState(1, 3, 2); },
       [](const AlarmLog& b) { return b.alarmState(1, 3) == 2; }},
      {"alarmStates[19][15]", 319, 1, [](AlarmLog& b) { b.setAlarmState(19, 15, 1); },
       [](const AlarmLog& b) { return b.alarmState(19, 15) == 1; }},
      {"alarmTime[0]", 320, 12, [](AlarmLog& b) { b.setAlarmTime(0, kStamp); },
       [](const AlarmLog& b) { return SameStamp(b.alarmTime(0), kStamp); }},
      {"alarmTime[19]", 567, 12, [](AlarmLog& b) { b.setAlarmTime(19, kStamp); },
       [](const AlarmLog& b) { return SameStamp(b.alarmTime(19), kStamp); }},
      {"currentEntry", 580, 1, [](AlarmLog& b) { b.setCurrentEntry(7); },
       [](const AlarmLog& b) { return b.currentEntry() == 7; }},
  });
  CheckFields<TrendLog>({
      {"nextSample", 0, 2, [](TrendLog& b) { b.setNextSample(99); },
       [](const TrendLog& b) { return b.nextSample() == 99; }},
      {"sampleTime[0]", 2, 12, [](TrendLog& b) { b.setSampleTime(0, kStamp); },
       [](const TrendLog& b) { return SameStamp(b.sampleTime(0), kStamp); }},
      {"sampleTime[99]", 1289, 12, [](TrendLog& b) { b.setSampleTime(99, kStamp); },
       [](const TrendLog& b) { return SameStamp(b.sampleTime(99), kStamp); }},
      {"samplePpm[0]", 1302, 2, [](TrendLog& b) { b.setSamplePpm(0, 0x0102); },
       [](const TrendLog& b) { return b.samplePpm(0) == 0x0102; }},
      {"samplePpm[99]", 1500, 2, [](TrendLog& b) { b.setSamplePpm(99, 7); },
       [](const TrendLog& b) { return b.samplePpm(99) == 7; }},
  });
  CheckFields<ClockSet>({
      {"stamp", 0, 12, [](ClockSet& b) { b.setStamp(kStamp); },
       [](const ClockSet& b) { return SameStamp(b.stamp(), kStamp); }},
  });
}

TEST(Blocks, IndicesOutsideAnArrayNeitherReadNorWrite) {
  CalTable cal;
  std::memset(cal.bytes, 0x5A, sizeof cal.bytes);
  const CalTable before = cal;
  cal.setCalFactor(-1, 2.0f);
  cal.setCalFactor(CAL_FACTOR_COUNT, 2.0f);
  cal.setUserGasCurve(3, 1);
  cal.setUserGasName(-1, "X");
  EXPECT_EQ(std::memcmp(cal.bytes, before.bytes, sizeof cal.bytes), 0);
  EXPECT_EQ(cal.calFactor(33), 0.0f);
  EXPECT_EQ(cal.userGasCurve(-1), 0);
  EXPECT_EQ(cal.userGasName(3), "");

  FaultLog faults;
  std::memset(faults.bytes, 0x5A, sizeof faults.bytes);
  faults.setFaultBits(20, 0, 0);
  faults.setFaultBits(0, 2, 0);
  faults.setFaultTime(20, kStamp);
  for (uint8_t b : faults.bytes) ASSERT_EQ(b, 0x5A);
  EXPECT_EQ(faults.faultBits(0, 2), 0);
  EXPECT_EQ(faults.faultTime(255).digits[0], 0);

  AlarmLog alarms;
  alarms.setAlarmState(0, 16, 1);
  alarms.setAlarmState(20, 0, 1);
  for (uint8_t b : alarms.bytes) ASSERT_EQ(b, 0);
  EXPECT_EQ(alarms.alarmState(-1, 0), 0);

  TrendLog trend;
  trend.setSamplePpm(100, 1);
  trend.setSampleTime(-1, kStamp);
  for (uint8_t b : trend.bytes) ASSERT_EQ(b, 0);
  EXPECT_EQ(trend.samplePpm(100), 0);
}

TEST(Blocks, TextFieldsWithoutTheirZeroAreReadWithinTheField) {
  SystemParams system;
  std::memset(system.bytes, 'A', sizeof system.bytes);  // no zero anywhere after the location
  EXPECT_EQ(system.location(), std::string(13, 'A'));

  ZoneParams zone;
  zone.setLocation("FAR TOO LONG A NAME");  // 12 characters kept, the 13th byte is the zero
  EXPECT_EQ(zone.location(), "FAR TOO LONG");
  EXPECT_EQ(zone.bytes[12], 0);
  EXPECT_EQ(zone.flowOk(), 0);  // the byte after the field is untouched

  zone.setLocation("AB");  // the rest of the field is cleared
  for (size_t i = 2; i < TEXT_FIELD_SIZE; ++i) EXPECT_EQ(zone.bytes[i], 0) << i;
  EXPECT_EQ(zone.location(), "AB");

  zone.bytes[1] = 0;
  zone.bytes[2] = 'X';  // text ends at the first zero
  EXPECT_EQ(zone.location(), "A");
}

TEST(Blocks, TruncatedPpmIsTheLow16BitsOfTheWholePart) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    uint16_t shown;
  } cases[] = {
      {12.9f, 12},       {-0.5f, 0},    {0.0f, 0},        {-3.0f, 65533},
      {65535.9f, 65535}, {65536.0f, 0}, {70000.5f, 4464}, {1e30f, 0},
      {-1e30f, 0},       {inf, 0},      {-inf, 0},        {std::nanf(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncatedPpm(c.value), c.shown) << c.value;
}

TEST(Blocks, TrendSlotCountsBackRoundTheRing) {
  const struct {
    uint16_t nextSample;
    int age;
    int slot;
  } cases[] = {
      {0, 0, 99}, {0, 1, 98}, {1, 0, 0},   {1, 1, 99},   {5, 0, 4},
      {5, 5, 99}, {5, 99, 5}, {99, 0, 98}, {250, 0, 49}, {65535, 0, 34},
  };
  for (const auto& c : cases) {
    TrendLog log;
    log.setNextSample(c.nextSample);
    EXPECT_EQ(TrendSlot(log, c.age), c.slot) << c.nextSample << " age " << c.age;
  }
}

}  // namespace
