#include "screens/edit_zones.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "edit_test_support.h"
#include "tui/screen/color_scheme.h"

namespace {

using namespace edit_test;
using link_test::Attribute;
using link_test::ReadRequest;
using link_test::ReadResponse;
using link_test::TextWatch;
using link_test::WriteRequest;
using link_test::WriteResponse;

constexpr size_t kZonesWriteSize = 6 + 1 + ZONES_SIZE + 2;
constexpr size_t kStatusReadSize = 8;

// Items of the window's form, counted from LOCATION.
constexpr int kRefrigerant = 1, kResetPeak = 6, kDistance = 7, kLeakLevel = 9;

class EditZonesTest : public EditScreenTest {
 protected:
  // Runs the command; the download question's answer follows the keys.
  void RunZones(KeyScript& keys, const std::string& answer) {
    keys.Type(answer);
    EditZonesCommand();
  }

  TextWatch question{4, 25, "  DOWNLOAD CHANGES TO KVT?"};
  TextWatch updated{9, 31, "KVT ZONE DATA UPDATED"};
};

TEST_F(EditZonesTest, ChooserMapsItemsToZones) {
  const struct {
    const char* name;
    std::function<void(KeyScript&)> keys;
    int zone;
  } kChoices[] = {
      {"first", [](KeyScript& k) { k.Enter(); }, 0},
      {"fourth", [](KeyScript& k) { k.Down(3).Enter(); }, 3},
      {"first separator", [](KeyScript& k) { k.Down(4).Enter(); }, -1},
      {"fifth", [](KeyScript& k) { k.Down(5).Enter(); }, 4},
      {"second separator", [](KeyScript& k) { k.Down(9).Enter(); }, -1},
      {"ninth", [](KeyScript& k) { k.Down(10).Enter(); }, 8},
      {"third separator", [](KeyScript& k) { k.Down(14).Enter(); }, -1},
      {"thirteenth", [](KeyScript& k) { k.Down(15).Enter(); }, 12},
      {"last, above zoneCount", [](KeyScript& k) { k.Up().Enter(); }, 15},
      {"Escape", [](KeyScript& k) { k.Escape(); }, -1},
  };
  for (const auto& c : kChoices) {
    SCOPED_TRACE(c.name);
    probe::Start();
    std::string items;
    probe::At(150, [&] {
      for (int row = 4; row <= 22; ++row) items += Text(row, 34, 2);
    });
    KeyScript keys;
    c.keys(keys);
    EXPECT_EQ(ChooseZone(), c.zone);
    EXPECT_EQ(items,
              "01020304\xC4\xC4"
              "05060708\xC4\xC4"
              "09101112\xC4\xC4"
              "13141516");
  }
}

TEST_F(EditZonesTest, TwoZonesEditedAndSentInOneWrite) {
  StatusBlock monitorStatus;
  monitorStatus.setAlarms(3);
  Answer({{kZonesWriteSize, WriteResponse(18, ZONES_SIZE)},
          {kZonesWriteSize + kStatusReadSize, ReadResponse(BlockBytes(monitorStatus))}});
  std::string title3, title7, distanceField;
  KeyScript keys;
  keys.Down(2).Enter();  // zone 3
  probe::At(keys.Next() - 150, [&] { title3 = Text(3, 46, 18); });
  keys.Down(kDistance).Enter();
  probe::At(keys.Next() - 150, [&] { distanceField = Text(11, 52, 3); });
  keys.Backspace(3).Type("123").Enter().Escape();
  keys.Down(7).Enter();  // zone 7, above zoneCount
  probe::At(keys.Next() - 150, [&] { title7 = Text(3, 46, 18); });
  keys.Down(kLeakLevel).Enter().Backspace(3).Type("250").Enter().Escape();
  keys.Escape();
  RunZones(keys, "y");

  EXPECT_EQ(title3, "ZONE #3 PARAMETERS");
  EXPECT_EQ(title7, "ZONE #7 PARAMETERS");
  EXPECT_EQ(distanceField, "000");
  EXPECT_EQ(DeviceImage.zones[2].distanceFeet(), 123);
  EXPECT_EQ(DeviceImage.zones[6].leakLevelPpm(), 250);
  EXPECT_EQ(question.appearances, 1) << "one question for all zones of the run";
  const Bytes zones = ZonesBytes();
  EXPECT_EQ(peer->SentBytes(),
            Frames({WriteRequest(1, 18, zones.data(), ZONES_SIZE), ReadRequest(1, 17, 10)}));
  EXPECT_EQ(updated.appearances, 1);
  EXPECT_GE(updated.lastMs - updated.firstMs, 2990u);
  EXPECT_EQ(Text(20, 28, 2), "03") << "the status read back is drawn";
  EXPECT_EQ(PendingKeys(), "e");
}

TEST_F(EditZonesTest, WindowShowsTheZoneInItsFormats) {
  ZoneParams& z = DeviceImage.zones[0];
  z.setLocation("ROOF TOP");
  z.setRefrigerant(31);
  z.setZoneTempC(-5);
  z.setCurrentPpm(12.9f);
  z.setPeakPpm(7);
  z.setPeakTime(MakeDigitStamp({2003, 11, 28, 9, 5, 7}));
  z.setDistanceFeet(45);
  z.setLogIntervalMinutes(30);
  z.setLeakLevelPpm(100);
  z.setSpillLevelPpm(5);
  z.setEvacLevelPpm(999);
  std::vector<std::string> rows;
  probe::At(600, [&] {
    for (int row = 3; row <= 16; ++row) rows.push_back(Text(row, 38, 34));
  });
  KeyScript keys;
  keys.Enter().Wait(300).Escape().Escape();
  RunZones(keys, "");
  const char* const kExpected[] = {
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4ZONE #1 PARAMETERS\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
      "\xB3    LOCATION ROOF TOP           \xB3",
      "\xB3 REFRIGERANT NEW GAS2           \xB3",
      "\xB3 degC @ ZONE -5                 \xB3",
      "\xB3 CURRENT PPM 0012               \xB3",
      "\xB3    PEAK PPM 7                  \xB3",
      "\xB3   PEAK TIME 11/28/2003 09:05:07\xB3",
      "\xB3  RESET PEAK                    \xB3",
      "\xB3    DISTANCE 045 ft             \xB3",
      "\xB3LOG INTERVAL 0030 min           \xB3",
      "\xB3  LEAK LEVEL 100 PPM            \xB3",
      "\xB3 SPILL LEVEL 005 PPM            \xB3",
      "\xB3  EVAC LEVEL 999 PPM            \xB3",
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
  };
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], kExpected[i]) << "row " << 3 + i;
  EXPECT_EQ(question.appearances, 0) << "a zone opened but no label chosen";
  EXPECT_TRUE(peer->SentBytes().empty());
}

TEST_F(EditZonesTest, ValuesFromTheMonitorStayInsideTheWindow) {
  ZoneParams& z = DeviceImage.zones[1];
  for (int i = 0; i < 13; ++i) z.bytes[i] = 'A' + i;  // a location without its zero
  z.setZoneTempC(-32768);
  z.setCurrentPpm(1e30f);
  z.setDistanceFeet(65535);
  z.bytes[37] = 12;  // a stamp digit above 9
  std::vector<std::string> rows;
  probe::At(800, [&] {
    for (int row = 4; row <= 15; ++row) rows.push_back(Text(row, 51, 21));
  });
  KeyScript keys;
  keys.Down().Enter().Wait(300).Escape().Escape();
  RunZones(keys, "");
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], " ABCDEFGHIJKL       \xB3");
  EXPECT_EQ(rows[2], " -32768             \xB3");
  EXPECT_EQ(rows[7], " 65535 ft           \xB3");
  for (const std::string& r : rows) EXPECT_EQ(r.back(), '\xB3') << "the frame stays: " << r;
}

// A field left with Escape keeps its echoed Escape where the editor wrote it, after the value's
// own width, until the window closes; a value's text that gets shorter leaves none of its old
// cells behind.
TEST_F(EditZonesTest, TheEchoedEscapeStaysAfterTheValueUntilTheWindowCloses) {
  constexpr int kLocation = 0, kZoneTemp = 2;
  const struct {
    const char* name;
    int item;
    int16_t temperature;
    std::function<void(KeyScript&)> keys;  // in the field
    int glyphCol;                          // where the Escape was echoed, or 0: nowhere left
    std::string shown;                     // the row from column 52 while the window stays
  } kFields[] = {
      {"degC typed in, Escape at once", kZoneTemp, 25, [](KeyScript& k) { k.Escape(); }, 54,
       "25\x1B"},
      {"degC, one digit erased", kZoneTemp, 25, [](KeyScript& k) { k.Backspace().Escape(); }, 0,
       "25"},
      {"location full", kLocation, 25, [](KeyScript& k) { k.Escape(); }, 64, "STOREROOM 12\x1B"},
      {"degC from the monitor, six wide, changed", kZoneTemp, -32768,
       [](KeyScript& k) { k.Type("7").Enter(); }, 0, "07"},
  };
  for (const auto& f : kFields) {
    SCOPED_TRACE(f.name);
    ResetDeviceImage();
    DeviceImage.zones[0].setLocation("STOREROOM 12");
    DeviceImage.zones[0].setZoneTempC(f.temperature);
    probe::Start();
    std::string afterEdit, later;
    uint8_t afterClose = 0;
    KeyScript keys;
    keys.Enter().Down(f.item).Enter();
    f.keys(keys);
    probe::At(keys.Next() - 50, [&] { afterEdit = Text(4 + f.item, 52, 19); });
    keys.Down(5);  // moves in the form's list: the values are written again at each return
    probe::At(keys.Next() - 50, [&] { later = Text(4 + f.item, 52, 19); });
    keys.Escape();
    probe::At(keys.Next() - 50, [&] { afterClose = Char(4 + f.item, f.glyphCol); });
    keys.Escape();
    RunZones(keys, "n");
    const std::string expected = f.shown + Blanks(19 - static_cast<int>(f.shown.size()));
    EXPECT_EQ(afterEdit, expected);
    EXPECT_EQ(later, expected);
    if (f.glyphCol) {
      EXPECT_NE(afterClose, 0x1B) << "gone with the window";
    }
  }
}

TEST_F(EditZonesTest, ResetPeakShowsZeroAtOnceAndKeepsThePeakTime) {
  ZoneParams& z = DeviceImage.zones[0];
  z.setPeakPpm(1234);
  z.setPeakTime(MakeDigitStamp({2002, 2, 3, 4, 5, 6}));
  const DigitStamp stamp = z.peakTime();
  std::string peakBefore, peakAfter, timeAfter;
  KeyScript keys;
  keys.Enter();
  probe::At(keys.Next() - 150, [&] { peakBefore = Text(8, 52, 5); });
  keys.Down(kResetPeak).Enter();
  probe::At(keys.Next() - 50, [&] {
    peakAfter = Text(8, 52, 5);
    timeAfter = Text(9, 52, 19);
  });
  keys.Escape().Escape();
  RunZones(keys, "n");
  EXPECT_EQ(peakBefore, "1234 ");
  EXPECT_EQ(peakAfter, "0    ");
  EXPECT_EQ(timeAfter, "02/03/2002 04:05:06");
  EXPECT_EQ(z.peakPpm(), 0);
  EXPECT_EQ(DigitStampText(z.peakTime()), DigitStampText(stamp));
  EXPECT_EQ(question.appearances, 1);
  EXPECT_TRUE(peer->SentBytes().empty()) << "declined";
}

TEST_F(EditZonesTest, ShownOnlyLabelsStillAsk) {
  DeviceImage.zones[0].setLocation("LAB");
  const Bytes before = ZonesBytes();
  KeyScript keys;
  keys.Enter().Down(kRefrigerant).Enter().Down(3).Enter().Down(5).Enter().Escape().Escape();
  RunZones(keys, "\r");
  EXPECT_EQ(ZonesBytes(), before);
  EXPECT_EQ(question.appearances, 1);
  EXPECT_TRUE(peer->SentBytes().empty()) << "Enter alone declines";
}

TEST_F(EditZonesTest, SeparatorEndsTheCommandLikeEscape) {
  // With a change made, a separator leads to the question, as Escape does.
  KeyScript keys;
  keys.Enter().Type("\r\x1B").Escape().Down(9).Enter();
  RunZones(keys, "n");
  EXPECT_EQ(question.appearances, 1);
  EXPECT_EQ(PendingKeys(), "e");

  // Without one, nothing is asked.
  probe::Start();
  KeyScript().Down(14).Enter();
  EditZonesCommand();
  EXPECT_EQ(question.appearances, 1);
  EXPECT_TRUE(peer->SentBytes().empty());
  EXPECT_EQ(PendingKeys(), "e");
}

TEST_F(EditZonesTest, FailedWriteKeepsTheEdits) {
  TextWatch timeout{7, 26, "TIME OUT ERROR"};
  KeyScript keys;
  keys.Enter().Down(kResetPeak).Enter().Escape().Escape();
  DeviceImage.zones[0].setPeakPpm(99);
  RunZones(keys, "y");
  EXPECT_EQ(timeout.appearances, 1);
  EXPECT_EQ(updated.appearances, 0);
  EXPECT_EQ(DeviceImage.zones[0].peakPpm(), 0);
  const Bytes zones = ZonesBytes();
  const Bytes request = WriteRequest(1, 18, zones.data(), ZONES_SIZE);
  EXPECT_EQ(peer->SentBytes(), Frames({request, request})) << "no status read after the failure";
}

}  // namespace
