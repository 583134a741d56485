#include "ctl/log_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/report_fixture.h"

namespace {

struct Logs {
  FaultLog faults;
  AlarmLog alarms;
};

Logs LogFixture() {
  Logs logs;
  logs.faults.setFaultBits(3, 0, FAULT0_BOX_TEMP | 0x08);  // 0x08: a bit no row shows
  logs.faults.setFaultBits(3, 1, FAULT1_NO_FLOW);
  logs.faults.setFaultTime(3, MakeDigitStamp({2003, 11, 28, 9, 5, 7}));
  logs.faults.setCurrentEntry(3);
  logs.alarms.setAlarmState(0, 0, 1);  // LEAK
  logs.alarms.setAlarmState(0, 2, 2);  // SPILL
  logs.alarms.setAlarmState(5, 1, 7);  // outside the table
  logs.alarms.setAlarmTime(0, MakeDigitStamp({2004, 2, 29, 23, 59, 58}));
  logs.alarms.setCurrentEntry(25);  // outside the log: the view selects entry 0
  return logs;
}

TEST(LogReport, LogsTextListsEveryEntryAsTheViewsShowThem) {
  const Logs logs = LogFixture();
  const DeviceBlocks image = ReportFixture();
  const std::vector<std::string> lines = Lines(LogsText(logs.faults, logs.alarms, image.zones));
  ASSERT_EQ(lines.size(), 2u + 20u + 1u + 2u + 20u);
  EXPECT_EQ(lines[0], "FAULTS AT 11/28/2003 09:05:07");
  EXPECT_EQ(lines[1], "   # TIME                FAULTS");
  EXPECT_EQ(lines[2], "  00 00/00/2000 00:00:00");
  EXPECT_EQ(lines[2 + 3], "> 03 11/28/2003 09:05:07 BOX TEMP, NO FLOW");
  EXPECT_EQ(lines[2 + 19], "  19 00/00/2000 00:00:00");
  EXPECT_EQ(lines[22], "");
  EXPECT_EQ(lines[23], "ALARMS AT 02/29/2004 23:59:58");
  EXPECT_EQ(lines[25], "> 00 02/29/2004 23:59:58 01 COLD ROOM: LEAK, 03 CAF\xC3\xA9 BAR: SPILL");
  EXPECT_EQ(lines[25 + 5], "  05 00/00/2000 00:00:00 02 FREEZER: ?");
}

TEST(LogReport, LogsTextWithoutZonesNamesZonesByNumber) {
  const Logs logs = LogFixture();
  const std::vector<std::string> lines = Lines(LogsText(logs.faults, logs.alarms));
  EXPECT_EQ(lines[25], "> 00 02/29/2004 23:59:58 01: LEAK, 03: SPILL");
}

TEST(LogReport, LogsJsonHasEntriesTimesAndZonesInAlarm) {
  const Logs logs = LogFixture();
  const DeviceBlocks image = ReportFixture();
  const nlohmann::json doc = nlohmann::json::parse(LogsJson(logs.faults, logs.alarms, image.zones));
  const nlohmann::json& faults = doc["faultLog"];
  EXPECT_EQ(faults["currentEntry"], 3);
  ASSERT_EQ(faults["entries"].size(), 20u);
  const nlohmann::json& three = faults["entries"][3];
  EXPECT_EQ(three["entry"], 3);
  EXPECT_EQ(three["faultBits"], nlohmann::json::array({0x09, 0x20}));
  EXPECT_EQ(three["faults"], nlohmann::json::array({"BOX TEMP", "NO FLOW"}));
  EXPECT_EQ(three["faultTime"], "2003-11-28T09:05:07");
  EXPECT_TRUE(faults["entries"][0]["faultTime"].is_null());
  EXPECT_TRUE(faults["entries"][0]["faults"].empty());

  const nlohmann::json& alarms = doc["alarmLog"];
  EXPECT_EQ(alarms["currentEntry"], 25);
  ASSERT_EQ(alarms["entries"].size(), 20u);
  const nlohmann::json& first = alarms["entries"][0];
  EXPECT_EQ(first["alarmTime"], "2004-02-29T23:59:58");
  ASSERT_EQ(first["alarms"].size(), 2u);
  EXPECT_EQ(first["alarms"][1]["zone"], 3);
  EXPECT_EQ(first["alarms"][1]["location"], "CAF\xC3\xA9 BAR");
  EXPECT_EQ(first["alarms"][1]["alarmState"], "SPILL");
  EXPECT_EQ(first["alarms"][1]["alarmStateValue"], 2);
  EXPECT_EQ(alarms["entries"][5]["alarms"][0]["alarmState"], "?");
  EXPECT_EQ(alarms["entries"][5]["alarms"][0]["alarmStateValue"], 7);
  EXPECT_TRUE(alarms["entries"][1]["alarms"].empty());
}

TEST(LogReport, SensorsInTheViewsFormats) {
  SensorData s;
  s.setDetectorVpp(1.25f);
  s.setNoiseVpp(0.001f);
  s.setPpmBench(12.0f);
  s.setPpmStp(-3.5f);
  s.setBenchPressurePsia(14.7f);
  s.setPressureSensorVolts(2.5f);
  s.setAmbientPsia(std::nanf(""));
  const std::vector<std::string> lines = Lines(SensorsText(s));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], " DETECTOR=1.2500 VPKPK NOISE=0.0010");
  EXPECT_EQ(lines[5], "      PPM=+012.0B -003.5STP");
  EXPECT_EQ(lines[10], " PRESSURE=14.70PSIA 2.500V");
  EXPECT_EQ(lines[12], "  AMBIENT=  nanPSIA");

  const nlohmann::json doc = nlohmann::json::parse(SensorsJson(s));
  EXPECT_EQ(doc.size(), 19u);
  EXPECT_DOUBLE_EQ(doc["ppmStp"].get<double>(), -3.5);
  EXPECT_DOUBLE_EQ(doc["detectorVpp"].get<double>(), 1.25);
  EXPECT_EQ(doc["benchPressurePsia"].dump(), "14.7");
  EXPECT_TRUE(doc["ambientPsia"].is_null());
  EXPECT_EQ(doc["vacuumPsia"], 0);
}

TEST(LogReport, TrendJsonIsTheListNewestFirst) {
  TrendLog log;
  log.setNextSample(5);
  log.setSampleTime(4, MakeDigitStamp({2003, 11, 28, 9, 5, 7}));
  log.setSamplePpm(4, 123);
  log.setSamplePpm(99, 7);
  log.setSamplePpm(5, 55);
  const nlohmann::json doc = nlohmann::json::parse(TrendJson(log, 2));
  EXPECT_EQ(doc["zone"], 3);
  const nlohmann::json& samples = doc["samples"];
  ASSERT_EQ(samples.size(), 100u);
  EXPECT_EQ(samples[0]["sampleTime"], "2003-11-28T09:05:07");
  EXPECT_EQ(samples[0]["samplePpm"], 123);
  EXPECT_TRUE(samples[5]["sampleTime"].is_null());
  EXPECT_EQ(samples[5]["samplePpm"], 7);
  EXPECT_EQ(samples[99]["samplePpm"], 55);
}

}  // namespace
