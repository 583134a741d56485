#include <gtest/gtest.h>

#include <cstring>

#include "model/enumerations.h"
#include "sim/wall_clock.h"
#include "sim_test_support.h"

namespace {

using simtest::Bytes;
using simtest::Exchange;

class MonitorCommands : public ::testing::Test {
 protected:
  void SetUp() override { monitor_ = simtest::MakeMonitor(); }

  // Writes a block to reg at the current time and checks the echo.
  void Write(uint16_t reg, const uint8_t* data, size_t length) {
    const Bytes response = Exchange(*monitor_, simtest::WriteRequest(1, reg, data, length), now_);
    ASSERT_EQ(response.size(), 8u) << "register " << reg;
    EXPECT_EQ(response[1], MODBUS_WRITE_BLOCK);
  }
  // The exception code a write gets, or 0 for the echo.
  uint8_t WriteCode(uint16_t reg, const uint8_t* data, size_t length) {
    const Bytes response = Exchange(*monitor_, simtest::WriteRequest(1, reg, data, length), now_);
    return response.size() == 5 ? response[2] : 0;
  }
  StatusBlock Status(uint8_t mode, uint8_t state, uint8_t activeZone) {
    StatusBlock s = monitor_->Memory().status;
    s.setMode(mode);
    s.setState(state);
    s.setActiveZone(activeZone);
    return s;
  }
  void RunFor(uint64_t ms) {
    now_ += ms;
    monitor_->Advance(now_);
  }
  sim::MonitorMemory& Memory() { return monitor_->Memory(); }

  std::unique_ptr<sim::Monitor> monitor_;
  uint64_t now_ = 100;
};

TEST_F(MonitorCommands, SystemParamsAreStoredButTheFirmwareRevisionStays) {
  SystemParams written = Memory().system;
  const float revision = written.firmwareRevision();
  written.setFirmwareRevision(9.99f);
  written.setLocation("NEW SITE");
  written.setZoneHoldMinutes(30);
  written.bytes[26] = 0x77;  // reserved bytes are kept as sent
  Write(REGISTER_SYSTEM_PARAMS, written.bytes, SYSTEM_PARAMS_SIZE);
  EXPECT_EQ(Memory().system.location(), "NEW SITE");
  EXPECT_EQ(Memory().system.zoneHoldMinutes(), 30);
  EXPECT_EQ(Memory().system.bytes[26], 0x77);
  EXPECT_EQ(Memory().system.firmwareRevision(), revision);
}

TEST_F(MonitorCommands, CalTableIsStored) {
  CalTable written = Memory().cal;
  written.setCalFactor(8, 1.5f);
  written.setUserGasName(2, "MY GAS");
  Write(REGISTER_CAL_TABLE, written.bytes, CAL_TABLE_SIZE);
  EXPECT_EQ(std::memcmp(Memory().cal.bytes, written.bytes, CAL_TABLE_SIZE), 0);
}

TEST_F(MonitorCommands, ZoneWritesStoreTheSetupAndKeepTheMeasurements) {
  ZoneParams zones[ZONE_COUNT];
  std::memcpy(zones, Memory().zones, sizeof zones);
  const ZoneParams before3 = Memory().zones[3];
  for (ZoneParams& z : zones) {
    z.setCurrentPpm(999.0f);
    z.setAlarmState(ALARM_EVACUATE);
    z.setFlowOk(0);
    z.setPeakPpm(1);
    z.setPeakTime(DigitStamp{});
  }
  zones[3].setLocation("RENAMED");
  zones[3].setLeakLevelPpm(40);
  zones[3].setLogIntervalMinutes(5);
  zones[5].setPeakPpm(0);  // RESET PEAK
  Write(REGISTER_ZONES, reinterpret_cast<const uint8_t*>(zones), ZONES_SIZE);

  const ZoneParams& z3 = Memory().zones[3];
  EXPECT_EQ(z3.location(), "RENAMED");
  EXPECT_EQ(z3.leakLevelPpm(), 40);
  EXPECT_EQ(z3.logIntervalMinutes(), 5);
  EXPECT_EQ(z3.currentPpm(), before3.currentPpm());
  EXPECT_EQ(z3.alarmState(), before3.alarmState());
  EXPECT_EQ(z3.flowOk(), before3.flowOk());
  EXPECT_EQ(z3.peakPpm(), before3.peakPpm());
  EXPECT_EQ(DigitStampText(z3.peakTime()), DigitStampText(before3.peakTime()));
  EXPECT_EQ(Memory().zones[5].peakPpm(), 0);
  EXPECT_NE(DigitStampText(Memory().zones[5].peakTime()), "00/00/2000 00:00:00");
}

TEST_F(MonitorCommands, WritingOneZoneWithAlarmStateZeroAcknowledgesItsAlarm) {
  int alarmed = -1;
  for (int z = 0; z < ZONE_COUNT; ++z) {
    if (Memory().zones[z].alarmState() != ALARM_NONE) alarmed = z;
  }
  ASSERT_GE(alarmed, 0) << "the plant starts with a zone in alarm";
  const uint8_t alarmsBefore = Memory().status.alarms();
  const uint8_t entryBefore = Memory().alarmLog.currentEntry();

  ZoneParams zone = Memory().zones[alarmed];
  zone.setAlarmState(ALARM_LEAK);  // a non-zero state is not taken
  Write(static_cast<uint16_t>(REGISTER_ZONE + alarmed), zone.bytes, ZONE_PARAMS_SIZE);
  EXPECT_NE(Memory().zones[alarmed].alarmState(), ALARM_NONE);

  zone.setAlarmState(ALARM_NONE);
  zone.setLocation("ACKED ZONE");
  Write(static_cast<uint16_t>(REGISTER_ZONE + alarmed), zone.bytes, ZONE_PARAMS_SIZE);
  EXPECT_EQ(Memory().zones[alarmed].alarmState(), ALARM_NONE);
  EXPECT_EQ(Memory().zones[alarmed].location(), "ACKED ZONE");
  EXPECT_EQ(Memory().status.alarms(), alarmsBefore - 1);
  const AlarmLog& log = Memory().alarmLog;
  const int entry = log.currentEntry();
  EXPECT_EQ(entry, (entryBefore + 1) % LOG_ENTRY_COUNT);
  EXPECT_EQ(log.alarmState(entry, alarmed), ALARM_NONE);
  EXPECT_EQ(DigitStampText(log.alarmTime(entry)),
            DigitStampText(monitor_->State().ClockStamp(now_)));
}

TEST_F(MonitorCommands, ClockSetMovesTheMonitorsClock) {
  ClockSet set;
  set.setStamp(MakeDigitStamp({2010, 2, 28, 23, 59, 30}));
  Write(REGISTER_CLOCK, set.bytes, CLOCK_SET_SIZE);
  EXPECT_EQ(DigitStampText(monitor_->State().ClockStamp(now_)), "02/28/2010 23:59:30");
  EXPECT_EQ(DigitStampText(monitor_->State().ClockStamp(now_ + 31000)), "03/01/2010 00:00:01");

  ClockSet bad;
  bad.setStamp(MakeDigitStamp({2010, 2, 30, 0, 0, 0}));
  EXPECT_EQ(WriteCode(REGISTER_CLOCK, bad.bytes, CLOCK_SET_SIZE), MODBUS_ILLEGAL_VALUE);
  bad.bytes[0] = 10;
  EXPECT_EQ(WriteCode(REGISTER_CLOCK, bad.bytes, CLOCK_SET_SIZE), MODBUS_ILLEGAL_VALUE);
  EXPECT_EQ(DigitStampText(monitor_->State().ClockStamp(now_)), "02/28/2010 23:59:30");
}

TEST_F(MonitorCommands, ZoneHoldAndRelease) {
  StatusBlock hold = Status(MODE_HOLDING, STATE_SAMPLING, 4);
  Write(REGISTER_ZONE_HOLD, hold.bytes, STATUS_BLOCK_SIZE);
  EXPECT_EQ(Memory().status.mode(), MODE_HOLDING);
  EXPECT_EQ(Memory().status.activeZone(), 4);
  RunFor(60000);  // a minute later it is still on zone 5, sampling it
  EXPECT_EQ(Memory().status.mode(), MODE_HOLDING);
  EXPECT_EQ(Memory().status.activeZone(), 4);
  EXPECT_EQ(Memory().status.state(), STATE_SAMPLING);

  const Bytes read = Exchange(*monitor_, simtest::Read(BLOCK_MAP[OP_READ_STATUS]), now_);
  ASSERT_EQ(read.size(), 15u);
  EXPECT_EQ(read[3 + 0], MODE_HOLDING);
  EXPECT_EQ(read[3 + 3], 4);

  const StatusBlock release = Status(MODE_SCANNING, STATE_SAMPLING, 4);
  Write(REGISTER_RELEASE_HOLD, release.bytes, STATUS_BLOCK_SIZE);
  EXPECT_EQ(Memory().status.mode(), MODE_SCANNING);
  EXPECT_EQ(Memory().status.state(), STATE_PURGING);
}

TEST_F(MonitorCommands, ZoneHoldOutsideTheScannedZonesIsRefused) {
  const int zones = Memory().system.zoneCount();
  const StatusBlock hold = Status(MODE_HOLDING, 0, static_cast<uint8_t>(zones));
  EXPECT_EQ(WriteCode(REGISTER_ZONE_HOLD, hold.bytes, STATUS_BLOCK_SIZE), MODBUS_ILLEGAL_VALUE);
  EXPECT_EQ(Memory().status.mode(), MODE_SCANNING);
}

TEST_F(MonitorCommands, ZoneHoldEndsAfterTheZoneHoldTime) {
  Memory().system.setZoneHoldMinutes(2);
  const StatusBlock hold = Status(MODE_HOLDING, 0, 1);
  Write(REGISTER_ZONE_HOLD, hold.bytes, STATUS_BLOCK_SIZE);
  RunFor(119000);
  EXPECT_EQ(Memory().status.mode(), MODE_HOLDING);
  RunFor(2000);
  EXPECT_EQ(Memory().status.mode(), MODE_SCANNING);
}

TEST_F(MonitorCommands, ServiceModeEntersIdleAndLeavesThroughPurging) {
  const StatusBlock enter = Status(MODE_SERVICE, STATE_IDLE, 0);
  Write(REGISTER_ENTER_SERVICE, enter.bytes, STATUS_BLOCK_SIZE);
  EXPECT_EQ(Memory().status.mode(), MODE_SERVICE);
  EXPECT_EQ(Memory().status.state(), STATE_IDLE);
  const uint8_t zone = Memory().status.activeZone();
  RunFor(120000);  // the scan stands while in service
  EXPECT_EQ(Memory().status.mode(), MODE_SERVICE);
  EXPECT_EQ(Memory().status.state(), STATE_IDLE);
  EXPECT_EQ(Memory().status.activeZone(), zone);

  const StatusBlock leave = Status(MODE_SCANNING, STATE_PURGING, 0);
  Write(REGISTER_RELEASE_SERVICE, leave.bytes, STATUS_BLOCK_SIZE);
  EXPECT_EQ(Memory().status.mode(), MODE_SCANNING);
  EXPECT_EQ(Memory().status.state(), STATE_PURGING);
  RunFor(sim::PURGE_MS + 1000);
  EXPECT_EQ(Memory().status.state(), STATE_SAMPLING);
}

TEST_F(MonitorCommands, ServiceModeEndsAfterTheServiceTime) {
  Memory().system.setServiceTimeMinutes(1);
  const StatusBlock enter = Status(MODE_SERVICE, STATE_IDLE, 0);
  Write(REGISTER_ENTER_SERVICE, enter.bytes, STATUS_BLOCK_SIZE);
  RunFor(61000);
  EXPECT_EQ(Memory().status.mode(), MODE_SCANNING);
}

TEST_F(MonitorCommands, ReleaseCommandsOutOfTheirModeChangeNothing) {
  const StatusBlock block = Status(MODE_SCANNING, STATE_PURGING, 0);
  const uint8_t state = Memory().status.state();
  Write(REGISTER_RELEASE_HOLD, block.bytes, STATUS_BLOCK_SIZE);
  Write(REGISTER_RELEASE_SERVICE, block.bytes, STATUS_BLOCK_SIZE);
  EXPECT_EQ(Memory().status.mode(), MODE_SCANNING);
  EXPECT_EQ(Memory().status.state(), state);
}

}  // namespace
