#include "ctl/setup_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/report_fixture.h"

namespace {

TEST(SetupReport, OverviewTextHasTheOverviewsLabelsValuesAndConfiguredZones) {
  const std::vector<std::string> expected = {
      "          REV: 1.50",
      "     LOCATION: PLANT \xC3\x84",
      "         NODE: 07",
      "           SN: 01234",
      "      # ZONES: 03",
      "  REZERO MODE: AUTO",
      "    ZONE HOLD: 020 min",
      " DETECT LIMIT: 05PPM",
      "AUDIBLE ALARM: LEAK",
      "ALRM ACK MODE: AUTO",
      "LOOP 2 FACTOR: 0.0200ma/PPM",
      "   RS485 BAUD: 9600",
      "  # STOP BITS: 2",
      " SERVICE TIME: 090 min",
      "",
      "SYSTEM STATUS",
      "         MODE: HOLDING",
      "        STATE: SAMPLING",
      "  ACTIVE ZONE: 03",
      "       ALARMS: 01",
      "4-20mA OPTION: INSTALLED",
      "   FAULT WORD: 1a2",
      "",
      "#  LOCATION     ALARM    PPM  PEAK TYPE",
      "01 COLD ROOM    NO ALARM 0012 0034 R22",
      "02 NO FLOW!!    SPILL    0000 0000 NH3",
      "03 CAF\xC3\xA9 BAR     LEAK     4464 **** ?",
  };
  const std::string text = OverviewText(ReportFixture());
  EXPECT_EQ(Lines(text), expected) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST(SetupReport, OverviewTextShowsControlBytesAsTheirGlyphs) {
  DeviceBlocks image = ReportFixture();
  image.zones[0].setLocation("A\x1B[2JB");  // an escape sequence
  const std::string text = OverviewText(image);
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
  EXPECT_NE(text.find("01 A\xE2\x86\x90[2JB "), std::string::npos) << text;
}

TEST(SetupReport, CalibrationTextNamesEveryGasAndTheUserGases) {
  const std::vector<std::string> lines = Lines(CalibrationText(ReportFixture().cal));
  ASSERT_EQ(lines.size(), 2u + 33u);
  EXPECT_EQ(lines[0], "CAL DATA");
  EXPECT_EQ(lines[1], "REFRIGERANT  CAL FACTOR GAS NAME     CURVE");
  EXPECT_EQ(lines[2], "R11          1.0000");
  EXPECT_EQ(lines[2 + 8], "NH3          1.2500");
  EXPECT_EQ(lines[2 + 30], "NEW GAS1     1.0000     NEW GAS1     NH3");
  EXPECT_EQ(lines[2 + 31], "NEW GAS2     1.0000     MY GAS       R22");
}

TEST(SetupReport, OverviewJsonHasEveryFieldWithTheConventions) {
  const nlohmann::json doc = nlohmann::json::parse(OverviewJson(ReportFixture(), false));
  const nlohmann::json& system = doc["system"];
  EXPECT_EQ(system.size(), 18u);  // 14 fields, 4 of them enumerations with their values
  EXPECT_DOUBLE_EQ(system["firmwareRevision"].get<double>(), 1.5);
  EXPECT_EQ(system["location"], "PLANT \xC3\x84");
  EXPECT_EQ(system["nodeAddress"], 7);
  EXPECT_EQ(system["serialNumber"], 1234);
  EXPECT_EQ(system["audibleAlarm"], "LEAK");
  EXPECT_EQ(system["audibleAlarmValue"], 3);
  EXPECT_EQ(system["rs485BaudIndex"], "9600");
  EXPECT_EQ(system["rs485BaudIndexValue"], 8);
  EXPECT_EQ(system["loop2Factor"].dump(), "0.02");
  EXPECT_EQ(system["serviceTimeMinutes"], 90);

  const nlohmann::json& status = doc["status"];
  EXPECT_EQ(status["mode"], "HOLDING");
  EXPECT_EQ(status["modeValue"], 1);
  EXPECT_EQ(status["activeZone"], 3);
  EXPECT_EQ(status["faultWord"], 0x1A2);

  const nlohmann::json& zones = doc["zones"];
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(zones[0]["zone"], 1);
  EXPECT_EQ(zones[0]["location"], "COLD ROOM");
  EXPECT_EQ(zones[0]["refrigerant"], "R22");
  EXPECT_EQ(zones[0]["refrigerantValue"], 2);
  EXPECT_EQ(zones[0]["peakTime"], "2003-11-28T09:05:07");
  EXPECT_EQ(zones[0]["distanceFeet"], 120);
  EXPECT_EQ(zones[0]["flowOk"], 1);
  EXPECT_TRUE(zones[1]["currentPpm"].is_null());
  EXPECT_TRUE(zones[1]["peakTime"].is_null());
  EXPECT_EQ(zones[1]["alarmState"], "SPILL");
  EXPECT_EQ(zones[1]["alarmStateValue"], 2);
  EXPECT_EQ(zones[2]["location"], "CAF\xC3\xA9 BAR");
  EXPECT_EQ(zones[2]["refrigerant"], "?");
  EXPECT_EQ(zones[2]["refrigerantValue"], 40);
  EXPECT_DOUBLE_EQ(zones[2]["currentPpm"].get<double>(), 70000.0);
  EXPECT_FALSE(doc.contains("calibration"));
}

TEST(SetupReport, OverviewJsonWithCalibrationHasGasesAndUserGases) {
  const nlohmann::json doc = nlohmann::json::parse(OverviewJson(ReportFixture(), true));
  const nlohmann::json& gases = doc["calibration"]["gases"];
  ASSERT_EQ(gases.size(), 33u);
  EXPECT_EQ(gases[8]["refrigerant"], "NH3");
  EXPECT_EQ(gases[8]["refrigerantValue"], 8);
  EXPECT_DOUBLE_EQ(gases[8]["calFactor"].get<double>(), 1.25);
  const nlohmann::json& users = doc["calibration"]["userGases"];
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[1]["refrigerant"], "NEW GAS2");
  EXPECT_EQ(users[1]["refrigerantValue"], 31);
  EXPECT_EQ(users[1]["userGasName"], "MY GAS");
  EXPECT_EQ(users[1]["userGasCurve"], "R22");
  EXPECT_EQ(users[1]["userGasCurveValue"], 2);
}

TEST(SetupReport, ZoneCountAboveSixteenShowsSixteenZones) {
  DeviceBlocks image = ReportFixture();
  image.system.setZoneCount(200);
  EXPECT_EQ(nlohmann::json::parse(OverviewJson(image, false))["zones"].size(), 16u);
  EXPECT_EQ(Lines(OverviewText(image)).size(), 24u + 16u);
}

}  // namespace
