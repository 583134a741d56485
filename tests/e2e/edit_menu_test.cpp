// The Edit menu over a pty: a value changed in each form and downloaded, checked on the screen
// and in the frames the monitor received.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

using namespace e2e;

constexpr int SYSTEM_LABEL = 13, ZONE_NUMBER = 2, ZONE_LABEL = 12, CAL_LABEL = 12;

// The field opened with its old value typed in: erased, the new value typed, Enter.
void Retype(SimFixture& fx, int oldLength, const std::string& text) {
  std::string keys;
  for (int i = 0; i < oldLength; ++i) keys += " BSpace";
  fx.T().Keys(keys);
  fx.T().Literal(text);
  fx.T().Keys("Enter");
}

// The download question opens on NO; YES by its letter.
void AnswerYes(SimFixture& fx) {
  ASSERT_TRUE(fx.T().WaitFor("  DOWNLOAD CHANGES TO KVT?")) << fx.T().ScreenText();
  EXPECT_NE(fx.T().ScreenText().find("║ NO ║"), std::string::npos) << fx.T().ScreenText();
  fx.T().Keys("y");
}

TEST(EditMenu, SystemZonesAndCalibrationDownloadTheirBlocks) {
  SimFixture fx("edit");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ASSERT_EQ(fx.Text(9, 3, 21), "    ZONE HOLD:015 min");

  // System: ZONE HOLD 15 → 20, YES: a write of the 54 bytes to register 16, then a status read.
  size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_EDIT, 0));
  ASSERT_TRUE(fx.WaitSelected(4, 3, SYSTEM_LABEL)) << fx.T().ScreenText();
  fx.T().Keys("Down Down Down Down Down");
  ASSERT_TRUE(fx.WaitSelected(9, 3, SYSTEM_LABEL));
  fx.T().Keys("Enter");
  ASSERT_TRUE(fx.WaitEditing(9, 17));
  EXPECT_EQ(fx.Text(9, 17, 3), "015");
  Retype(fx, 3, "020");
  ASSERT_TRUE(fx.WaitForText(9, 17, "020 min"));
  ASSERT_TRUE(fx.WaitSelected(9, 3, SYSTEM_LABEL));
  fx.T().Keys("Escape");
  AnswerYes(fx);
  Frame write;
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 16), &write, mark));
  EXPECT_EQ(write.Quantity(), 54);
  EXPECT_EQ(write.DataByte(40), 20);
  EXPECT_EQ(write.DataByte(41), 0);
  EXPECT_EQ(write.DataByte(42), 2) << "DETECT LIMIT, the byte after, unchanged";
  EXPECT_TRUE(fx.WaitForRequest(IsRequest(3, 17), nullptr, mark));
  EXPECT_TRUE(fx.WaitForNotice("KVT SYSTEM DATA UPDATED")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_EDIT][0])) << "the Edit pull-down again\n"
                                                                   << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(9, 3, 21), "    ZONE HOLD:020 min");

  // Zones: zone 3's LEAK LEVEL 50 → 60: one write of all 16 records to register 18.
  mark = fx.RequestCount();
  const std::string zonesBefore = fx.AnswerBlock(18);
  ASSERT_EQ(zonesBefore.size(), 1248u);
  ASSERT_TRUE(fx.ChooseItem(MENU_EDIT, 1));
  ASSERT_TRUE(fx.ChooseZone(2)) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(3, 46, "ZONE #3 PARAMETERS")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(4, 39, 25), "    LOCATION COLD STORE A");
  EXPECT_EQ(fx.Text(13, 39, 20), "  LEAK LEVEL 050 PPM");
  ASSERT_TRUE(fx.WaitSelected(4, 39, ZONE_LABEL));
  fx.T().Keys("Down Down Down Down Down Down Down Down Down");
  ASSERT_TRUE(fx.WaitSelected(13, 39, ZONE_LABEL));
  fx.T().Keys("Enter");
  ASSERT_TRUE(fx.WaitEditing(13, 52));
  Retype(fx, 3, "060");
  ASSERT_TRUE(fx.WaitForText(13, 52, "060 PPM"));
  ASSERT_TRUE(fx.WaitSelected(13, 39, ZONE_LABEL));
  fx.T().Keys("Escape");
  ASSERT_TRUE(fx.T().WaitForGone("ZONE #3 PARAMETERS", LONG_WAIT));
  ASSERT_TRUE(fx.WaitSelected(4, 34, ZONE_NUMBER)) << "the chooser again, from zone 1";
  fx.T().Keys("Escape");
  AnswerYes(fx);
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 18), &write, mark));
  EXPECT_EQ(write.Quantity(), 1248);
  const size_t leak = 2 * 78 + 29;
  EXPECT_EQ(write.DataByte(leak), 60);
  EXPECT_EQ(write.DataByte(leak + 1), 0);
  for (size_t i = 0; i < zonesBefore.size(); ++i) {
    if (i == leak) continue;
    ASSERT_EQ(write.DataByte(i), static_cast<uint8_t>(zonesBefore[i])) << "zone byte " << i;
  }
  EXPECT_TRUE(fx.WaitForRequest(IsRequest(3, 17), nullptr, mark));
  EXPECT_TRUE(fx.WaitForNotice("KVT ZONE DATA UPDATED")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_EDIT][0])) << fx.T().ScreenText();

  // Calibration: NH3's factor 0.9850 → 1.1: all 174 bytes to register 20.
  mark = fx.RequestCount();
  const std::string calBefore = fx.AnswerBlock(20);
  ASSERT_EQ(calBefore.size(), 174u);
  ASSERT_TRUE(fx.ChooseItem(MENU_EDIT, 2));
  ASSERT_TRUE(fx.WaitForText(8, 25, "CAL DATA")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(9, 21, 16), " REFRIGERANT NH3");
  EXPECT_EQ(fx.Text(10, 21, 19), "  CAL FACTOR 0.9850");
  ASSERT_TRUE(fx.WaitSelected(9, 21, CAL_LABEL));
  fx.T().Keys("Down");
  ASSERT_TRUE(fx.WaitSelected(10, 21, CAL_LABEL));
  fx.T().Keys("Enter");
  ASSERT_TRUE(fx.WaitEditing(10, 34));
  Retype(fx, 6, "1.1");
  ASSERT_TRUE(fx.WaitForText(10, 34, "1.1000"));
  ASSERT_TRUE(fx.WaitSelected(10, 21, CAL_LABEL));
  fx.T().Keys("Escape");
  AnswerYes(fx);
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 20), &write, mark));
  EXPECT_EQ(write.Quantity(), 174);
  const uint8_t factor[4] = {0xCD, 0xCC, 0x8C, 0x3F};  // 1.1f, little-endian
  for (size_t i = 0; i < calBefore.size(); ++i) {
    const int expected = i >= 32 && i < 36 ? factor[i - 32] : static_cast<uint8_t>(calBefore[i]);
    ASSERT_EQ(write.DataByte(i), expected) << "cal byte " << i;
  }
  EXPECT_TRUE(fx.WaitForRequest(IsRequest(3, 17), nullptr, mark));
  EXPECT_TRUE(fx.WaitForNotice("KVT CAL DATA UPDATED")) << fx.T().ScreenText();
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_EDIT][0])) << fx.T().ScreenText();
}

}  // namespace
