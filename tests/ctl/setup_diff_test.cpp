#include "ctl/setup_diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/report_fixture.h"
#include "model/gas_table.h"

namespace {

std::vector<std::string> Lines(const std::vector<FieldDifference>& differences) {
  std::vector<std::string> lines;
  const std::string text = DifferencesText(differences);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends in a newline";
  return lines;
}

TEST(SetupDiff, EachChangeIsOneNamedLine) {
  const struct {
    const char* what;
    std::function<void(DeviceBlocks&)> change;
    std::vector<std::string> setup;  // the lines in the Setup scope
    std::vector<std::string> all;    // and in the All scope
  } cases[] = {
      {"nothing", [](DeviceBlocks&) {}, {}, {}},
      {"a text field",
       [](DeviceBlocks& b) { b.zones[0].setLocation("FREEZER \x82"); },
       {"zone 1 LOCATION: \"COLD ROOM\" -> \"FREEZER \xC3\xA9\""},
       {"zone 1 LOCATION: \"COLD ROOM\" -> \"FREEZER \xC3\xA9\""}},
      {"a float in its shortest text, with its unit apart",
       [](DeviceBlocks& b) { b.system.setLoop2Factor(0.016f); },
       {"system LOOP 2 FACTOR: 0.02 ma/PPM -> 0.016 ma/PPM"},
       {"system LOOP 2 FACTOR: 0.02 ma/PPM -> 0.016 ma/PPM"}},
      {"a float one step from another",
       [](DeviceBlocks& b) { b.system.setLoop2Factor(std::nextafter(0.02f, 1.0f)); },
       {"system LOOP 2 FACTOR: 0.02 ma/PPM -> 0.020000001 ma/PPM"},
       {"system LOOP 2 FACTOR: 0.02 ma/PPM -> 0.020000001 ma/PPM"}},
      {"a float that is no number, without the display's padding",
       [](DeviceBlocks& b) { b.system.setLoop2Factor(std::numeric_limits<float>::infinity()); },
       {"system LOOP 2 FACTOR: 0.02 ma/PPM -> inf ma/PPM"},
       {"system LOOP 2 FACTOR: 0.02 ma/PPM -> inf ma/PPM"}},
      {"a PPM float as the number it is",
       [](DeviceBlocks& b) {
         b.zones[1].setCurrentPpm(1.2f);
         b.sensors.setPpmBench(std::numeric_limits<float>::quiet_NaN());
       },
       {},
       {"zone 2 CURRENT PPM: nan -> 1.2", "sensors PPM B: 0 -> nan"}},
      {"the firmware revision only in the All scope",
       [](DeviceBlocks& b) { b.system.setFirmwareRevision(1.47f); },
       {},
       {"system REV: 1.5 -> 1.47"}},
      {"an enumeration and a number with its unit",
       [](DeviceBlocks& b) {
         b.zones[0].setRefrigerant(GAS_NH3);
         b.zones[0].setDistanceFeet(95);
       },
       {"zone 1 REFRIGERANT: R22 -> NH3", "zone 1 DISTANCE: 120 ft -> 95 ft"},
       {"zone 1 REFRIGERANT: R22 -> NH3", "zone 1 DISTANCE: 120 ft -> 95 ft"}},
      {"a reserved byte by its offset",
       [](DeviceBlocks& b) {
         b.zones[2].bytes[50] = 0x11;
         b.system.bytes[0] = 0x2D;
       },
       {"system byte 0: 0x2C -> 0x2D", "zone 3 byte 50: 0x00 -> 0x11"},
       {"system byte 0: 0x2C -> 0x2D", "zone 3 byte 50: 0x00 -> 0x11"}},
      {"a text that differs only after its zero",
       [](DeviceBlocks& b) { b.zones[3].bytes[12] = 0x41; },
       {"zone 4 LOCATION: 0x48494444454E00000000000000 -> 0x48494444454E00000000000041"},
       {"zone 4 LOCATION: 0x48494444454E00000000000000 -> 0x48494444454E00000000000041"}},
      {"the calibration's elements",
       [](DeviceBlocks& b) {
         b.cal.setCalFactor(GAS_NH3, 1.0f);
         b.cal.setUserGasName(1, "R-X");
       },
       {"calibration NH3 CAL FACTOR: 1.25 -> 1",
        "calibration NEW GAS2 GAS NAME: \"MY GAS\" -> \"R-X\""},
       {"calibration NH3 CAL FACTOR: 1.25 -> 1",
        "calibration NEW GAS2 GAS NAME: \"MY GAS\" -> \"R-X\""}},
      {"measured values only in the All scope",
       [](DeviceBlocks& b) {
         b.zones[1].setCurrentPpm(13.0f);
         b.zones[1].setFlowOk(1);
         b.zones[0].setPeakTime(DigitStamp{});
         b.status.setFaultWord(0x20);
       },
       {},
       {"zone 1 PEAK TIME: 11/28/2003 09:05:07 -> 00/00/2000 00:00:00",
        "zone 2 CURRENT PPM: nan -> 13", "zone 2 FLOW OK: 0 -> 1",
        "status FAULT WORD: 0x1A2 -> 0x20"}},
      {"the fault log and the sensors only in the All scope",
       [](DeviceBlocks& b) {
         b.faultLog.setFaultBits(3, 0, FAULT0_BOX_TEMP);
         b.faultLog.setFaultBits(3, 1, FAULT1_NO_FLOW);
         b.faultLog.bytes[301] = 9;
         b.sensors.setPpmBench(-3.5f);
       },
       {},
       {"fault log ENTRY 03 FAULTS: 00 00 -> 01 20 (BOX TEMP, NO FLOW)",
        "fault log byte 301: 0x00 -> 0x09", "sensors PPM B: 0 -> -3.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceBlocks a = ReportFixture();
    a.system.bytes[0] = 0x2C;
    DeviceBlocks b = a;
    c.change(b);
    EXPECT_EQ(Lines(SetupDifferences(a, b, DiffScope::Setup)), c.setup);
    EXPECT_EQ(Lines(SetupDifferences(a, b, DiffScope::All)), c.all);
  }
}

TEST(SetupDiff, ControlCharactersOfATextShowAsGlyphs) {
  const DeviceBlocks a = ReportFixture();
  DeviceBlocks b = a;
  b.zones[0].setLocation("A\x1B[2J");
  const std::vector<FieldDifference> d = SetupDifferences(a, b, DiffScope::Setup);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].after, "A\xE2\x86\x90[2J");
  EXPECT_EQ(Lines(d),
            std::vector<std::string>{"zone 1 LOCATION: \"COLD ROOM\" -> \"A\xE2\x86\x90[2J\""});
}

TEST(SetupDiff, JsonListsEveryDifferenceWithItsNames) {
  const DeviceBlocks a = ReportFixture();
  EXPECT_EQ(nlohmann::json::parse(DifferencesJson(SetupDifferences(a, a, DiffScope::All))),
            nlohmann::json::parse(R"({"equal": true, "differences": []})"));

  DeviceBlocks b = a;
  b.system.setZoneHoldMinutes(30);
  b.cal.setUserGasCurve(2, 0);
  b.zones[2].bytes[50] = 0x11;
  const nlohmann::json doc =
      nlohmann::json::parse(DifferencesJson(SetupDifferences(a, b, DiffScope::Setup)));
  EXPECT_EQ(doc["equal"], false);
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"where": "system", "name": "zoneHoldMinutes", "label": "ZONE HOLD",
     "before": "20", "after": "30", "unit": "min"},
    {"where": "zone 3", "name": "reserved", "label": "byte 50", "before": "0x00", "after": "0x11"},
    {"where": "calibration", "name": "userGasCurve[2]", "label": "NEW GAS3 CURVE",
     "before": "NH3", "after": "R11"}])");
  EXPECT_EQ(doc["differences"], expected);
}

}  // namespace
