// The KVT menu over a pty: the setup transfers, the device commands, the trend log and the alarm
// log, checked on the screen, on disk and in the monitor's frames.
#include <gtest/gtest.h>

#include <ctime>

#include "sim_fixture.h"

namespace {

using namespace e2e;

const std::string KVT_TITLE_HELP = "Read/Write Setup Data to KVT";

// The requests from the first `after` on.
std::vector<Frame> RequestsFrom(const SimFixture& fx, size_t after) {
  const std::vector<Frame> all = fx.Requests();
  return std::vector<Frame>(all.begin() + static_cast<long>(std::min(after, all.size())),
                            all.end());
}

bool AlertColours(const Cell& c) { return c.fg == ANSI_YELLOW && c.bg == ANSI_RED; }
bool OverviewColours(const Cell& c) { return c.fg == ANSI_YELLOW && c.bg == ANSI_BLUE; }

// simSwitches "--echo": through an adapter that echoes what the program sends.
void GetSetupReadsEveryBlockAndSendSetupWritesThree(const std::string& simSwitches) {
  KvtRun run;
  run.simSwitches = simSwitches;
  SimFixture fx(simSwitches.empty() ? "setup" : "setup-echo", run);
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  if (!simSwitches.empty()) {
    EXPECT_EQ(fx.RequestCount(), 7u) << "the start-up poll without a retry";
    EXPECT_EQ(fx.Text(24, 0, 71),
              "COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped");
  }

  size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 0));
  ASSERT_TRUE(fx.WaitForText(10, 45, "OK")) << fx.T().ScreenText();
  const char* const steps[] = {"GETTING STATUS DATA ....", "GETTING SYSTEM DATA ....",
                               "GETTING ZONE DATA ......", "GETTING CAL DATA .......",
                               "GETTING FAULT LOG ......", "GETTING SENSOR DATA.....",
                               "GETTING ALARM LOG......."};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(fx.Text(4 + i, 21, 24), steps[i]);
    EXPECT_EQ(fx.Text(4 + i, 45, 2), "OK");
  }
  // The window closes; the bar stays on KVT with no pull-down.
  ASSERT_TRUE(fx.T().WaitForGone("GETTING ALARM LOG", LONG_WAIT));
  EXPECT_TRUE(fx.WaitForText(2, 1, KVT_TITLE_HELP));
  const std::vector<Frame> reads = RequestsFrom(fx, mark);
  const int registers[] = {17, 16, 18, 20, 25, 22, 26};
  ASSERT_EQ(reads.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(reads[i].Function(), 3);
    EXPECT_EQ(reads[i].Register(), registers[i]);
    // A second's wait before every block but the first.
    if (i > 0) {
      EXPECT_GE(reads[i].atSeconds - reads[i - 1].atSeconds, 0.95) << i;
    }
  }

  // Send Setup writes system, calibration and zones as the last Get Setup read them.
  mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 1));
  ASSERT_TRUE(fx.WaitForText(6, 45, "OK")) << fx.T().ScreenText();
  // The messages are 25 characters; "OK" at column 45 stands on their last.
  EXPECT_EQ(fx.Text(4, 21, 24), "SENDING SYSTEM DATA ....");
  EXPECT_EQ(fx.Text(5, 21, 24), "SENDING CAL DATA .......");
  EXPECT_EQ(fx.Text(6, 21, 24), "SENDING ZONE DATA.......");
  EXPECT_EQ(fx.Text(4, 45, 2), "OK");
  EXPECT_EQ(fx.Text(5, 45, 2), "OK");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_KVT][0])) << "the KVT pull-down again";
  const std::vector<Frame> writes = RequestsFrom(fx, mark);
  ASSERT_EQ(writes.size(), 3u);
  const int writeRegisters[] = {16, 20, 18};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[i].Function(), 16);
    EXPECT_EQ(writes[i].Register(), writeRegisters[i]);
    const std::string block = fx.AnswerBlock(writeRegisters[i], true);
    ASSERT_EQ(writes[i].Quantity(), static_cast<int>(block.size()));
    EXPECT_EQ(std::string(writes[i].bytes.begin() + 7, writes[i].bytes.end() - 2), block);
  }
}

TEST(KvtMenu, GetSetupReadsEveryBlockAndSendSetupWritesThree) {
  GetSetupReadsEveryBlockAndSendSetupWritesThree("");
}

TEST(KvtMenu, GetSetupAndSendSetupThroughAnEchoingAdapter) {
  GetSetupReadsEveryBlockAndSendSetupWritesThree("--echo");
}

TEST(KvtMenu, ZoneHoldReleaseHoldAckAlarmAndClock) {
  SimFixture fx("device");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();

  // Zone Hold on zone 5: status read, then mode 1 and zone index 4 to register 24.
  size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 2));
  ASSERT_TRUE(fx.ChooseZone(4));
  Frame hold;
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 24), &hold, mark)) << fx.T().ScreenText();
  EXPECT_EQ(RequestsFrom(fx, mark).front().Register(), 17);
  EXPECT_EQ(hold.Quantity(), 10);
  EXPECT_EQ(hold.DataByte(0), 1);
  EXPECT_EQ(hold.DataByte(3), 4);
  EXPECT_TRUE(fx.WaitForNotice("HOLDING ZONE")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(18, 17, "HOLDING")) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(20, 3, 16), "  ACTIVE ZONE:05");
  ASSERT_TRUE(fx.WaitForText(2, 1, KVT_TITLE_HELP)) << "no pull-down after the command";

  // Release Hold: the block as last written, mode 0, to register 23; no read first.
  mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 3));
  Frame release;
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 23), &release, mark));
  EXPECT_EQ(RequestsFrom(fx, mark).size(), 1u);
  EXPECT_EQ(release.DataByte(0), 0);
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(release.DataByte(i), hold.DataByte(i)) << i;
  EXPECT_TRUE(fx.WaitForNotice("HOLD RELEASED")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(18, 17, "SCANNING")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(2, 1, KVT_TITLE_HELP));

  // Ack Alarm on zone 3, in LEAK: its alarm cell in the alert colours until acknowledged.
  ASSERT_EQ(fx.Text(6, 37, 21), "COLD STORE A│LEAK    ");
  EXPECT_TRUE(AlertColours(fx.CellAt(6, 50)));
  EXPECT_TRUE(AlertColours(fx.CellAt(6, 57)));
  EXPECT_TRUE(OverviewColours(fx.CellAt(5, 50))) << "zone 2, no alarm";
  mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 6));
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(3, 18), nullptr, mark)) << "zones read first";
  ASSERT_TRUE(fx.ChooseZone(2));
  Frame ack;
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 0x1203), &ack, mark)) << fx.T().ScreenText();
  EXPECT_EQ(ack.Quantity(), 78);
  EXPECT_EQ(ack.DataByte(28), 0);
  const std::string zones = fx.AnswerBlock(18, true);
  ASSERT_EQ(zones.size(), 1248u);
  EXPECT_NE(zones[2 * 78 + 28], 0) << "the monitor had the alarm";
  EXPECT_TRUE(fx.WaitForRequest(IsRequest(3, 17), nullptr, mark + 2));
  EXPECT_TRUE(fx.WaitForNotice("ALARM ACKNOWLEGED")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(6, 50, "NO ALARM")) << fx.T().ScreenText();
  EXPECT_TRUE(OverviewColours(fx.CellAt(6, 57)));
  ASSERT_TRUE(fx.WaitForText(2, 1, KVT_TITLE_HELP));

  // Set KVT clock: the PC's date and time as digits, seconds' units first.
  mark = fx.RequestCount();
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 5));
  Frame clock;
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 21), &clock, mark));
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(clock.Quantity(), 14);
  std::string digits;
  for (size_t i = 0; i < 12; ++i) {
    ASSERT_LE(clock.DataByte(i), 9) << i;
    digits += static_cast<char>(clock.DataByte(i));
  }
  bool matches = false;
  for (std::time_t t = before; t <= after + 1; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%m/%d/%Y %H:%M:%S", &local);
    matches |= StampText(digits) == expected;
  }
  EXPECT_TRUE(matches) << StampText(digits);
  EXPECT_TRUE(fx.WaitForNotice("KVT DATE & TIME SET")) << fx.T().ScreenText();
  EXPECT_TRUE(fx.WaitForText(2, 1, KVT_TITLE_HELP));
  EXPECT_TRUE(fx.T().Alive());
}

TEST(KvtMenu, TrendDataListedAndSavedAndTheAlarmLog) {
  SimFixture fx("trend");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();

  // Zone 3's trend log: register 50, newest sample first.
  size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 4));
  ASSERT_TRUE(fx.ChooseZone(2));
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(3, 50), nullptr, mark));
  ASSERT_TRUE(fx.WaitForText(3, 29, "ZONE 03 TREND DATA")) << fx.T().ScreenText();
  const std::string log = fx.AnswerBlock(50);
  ASSERT_EQ(log.size(), 1502u);
  std::vector<std::string> lines;
  const int next = static_cast<uint8_t>(log[0]) | static_cast<uint8_t>(log[1]) << 8;
  for (int i = 0; i < 100; ++i) {
    const int k = ((next - 1 - i) % 100 + 100) % 100;
    const int ppm =
        static_cast<uint8_t>(log[1302 + 2 * k]) | static_cast<uint8_t>(log[1303 + 2 * k]) << 8;
    char line[40];
    std::snprintf(line, sizeof line, "%s,%5d", StampText(log.substr(2 + 13 * k, 12)).c_str(), ppm);
    lines.push_back(line);
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(fx.Text(4 + i, 26, 25), lines[i]) << i;
  fx.T().Keys("Escape");
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save Trend data as >")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitEditing(4, 48));
  fx.T().Literal("zone 3");
  fx.T().Keys("Enter");
  const std::string path = fx.Dir() + "/zone3.txt";
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(path).size() == 2700; })) << ReadFile(path).size();
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(ReadFile(path), expected);
  ASSERT_TRUE(fx.WaitForText(2, 1, KVT_TITLE_HELP)) << fx.T().ScreenText();

  // The alarm log as the start-up poll read it: zone names, one column per entry.
  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 7));
  ASSERT_TRUE(fx.WaitForText(3, 30, "ALARMS AT ")) << fx.T().ScreenText();
  const std::string alarms = fx.AnswerBlock(26);
  ASSERT_EQ(alarms.size(), 582u);
  const int current = static_cast<uint8_t>(alarms[580]);
  ASSERT_LT(current, 20);
  EXPECT_EQ(fx.Text(3, 40, 19), StampText(alarms.substr(320 + 13 * current, 12)));
  EXPECT_EQ(fx.Text(4, 23, 12), " ENGINE ROOM");
  EXPECT_EQ(fx.Text(6, 23, 12), "COLD STORE A");
  const char* const marks[] = {"─", "L", "S", "E"};
  for (int z = 0; z < 16; ++z) {
    for (int j = 0; j < 20; ++j) {
      const int state = static_cast<uint8_t>(alarms[j * 16 + z]);
      ASSERT_LT(state, 4);
      EXPECT_EQ(fx.Text(4 + z, 40 + j, 1), marks[state]) << "zone " << z << " entry " << j;
    }
  }
  // The selected entry's column in the window's colours swapped (magenta on yellow).
  const Cell selected = fx.CellAt(4, 40 + current);
  EXPECT_EQ(selected.fg, ANSI_MAGENTA);
  EXPECT_EQ(selected.bg, ANSI_YELLOW);
  // Right moves to the next entry and its stamp.
  const int nextEntry = (current + 1) % 20;
  fx.T().Keys("Right");
  ASSERT_TRUE(fx.WaitForText(3, 40, StampText(alarms.substr(320 + 13 * nextEntry, 12))));
  EXPECT_TRUE(
      fx.WaitForCell(10, 40 + nextEntry, [](const Cell& c) { return c.bg == ANSI_YELLOW; }));
  fx.T().Keys("Escape");
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_KVT][0])) << "the KVT pull-down again";
}

}  // namespace
