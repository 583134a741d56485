// The live overview at the menu: the program's own menu bar and commands, on the virtual clock,
// with the simulated monitor (whose plant moves) or a scripted one on COM1.
#include "app/live_overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/menu_table.h"
#include "app/startup.h"
#include "files/session_log.h"
#include "command_line/switches.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "pc/dos_files_test_support.h"
#include "pc/host/serial_hardware.h"
#include "pc/host/serial_host.h"
#include "pc/host/speaker.h"
#include "screens/edit_test_support.h"
#include "sim/monitor.h"
#include "tui/menus/menu_bar.h"
#include "tui/screen/mouse.h"
#include "tui/screen/text_output.h"

namespace {

using edit_test::Blanks;
using edit_test::KeyScript;
using link_test::Bytes;
using link_test::ReadResponse;
using link_test::TextWatch;

constexpr size_t kReadRequestSize = 8;
constexpr uint8_t kLiveAttr = 0xE0;  // black on yellow: the title colours reversed
constexpr uint8_t kLostAttr = 0x4E;  // yellow on red
constexpr uint8_t kTitleAttr = 0x0E;
constexpr uint8_t kScreenAttr = 0x1E;
constexpr uint8_t kShadowAttr = 0x07;
constexpr uint8_t kWindowAttr = 0x5E;

// When the monitor saw each request (NowMs), as a safe point sees its count grow.
class RequestTimes : public pc::SafePointClient {
 public:
  explicit RequestTimes(const sim::Monitor* monitor) : monitor_(monitor) {
    pc::AddSafePointClient(this);
  }
  ~RequestTimes() override { pc::RemoveSafePointClient(this); }
  RequestTimes(const RequestTimes&) = delete;
  RequestTimes& operator=(const RequestTimes&) = delete;
  bool Service(uint64_t nowMs) override {
    if (monitor_) {
      while (seen_ < monitor_->Slave().RequestsSeen()) {
        ++seen_;
        times.push_back(nowMs);
      }
    }
    return false;
  }
  void Follow(const sim::Monitor* monitor) {
    monitor_ = monitor;
    seen_ = 0;
    times.clear();
  }
  std::vector<uint64_t> times;

 private:
  const sim::Monitor* monitor_;
  uint64_t seen_ = 0;
};

Bytes StatusBytes(const StatusBlock& s) { return Bytes(s.bytes, s.bytes + STATUS_BLOCK_SIZE); }

Bytes ZoneBytes(const ZoneParams (&zones)[ZONE_COUNT]) {
  Bytes b(ZONES_SIZE);
  std::memcpy(b.data(), zones, ZONES_SIZE);
  return b;
}

// The overview, the title bar and the menu of the program, the link on COM1 (scripted until a
// test attaches the simulated monitor), the probe as the idle task.
class LiveOverviewTest : public edit_test::EditScreenTest {
 protected:
  void SetUp() override {
    EditScreenTest::SetUp();
    ApplyMenuColors();
    MousePresent = 0;
    PointerLevel = -1;
    ActiveMenus = 0;
    DrawTitleBar();
    probe::Start();
    t0_ = pc::NowMs();
  }
  void TearDown() override {
    StopLiveOverview();
    EditScreenTest::TearDown();
  }

  // One call of the menu bar as the shell makes it; a test's keys leave it with Escape.
  static void RunMenu() {
    int lastResult = 0;
    MenuBar("", 0, 1, BarColors.fg, BarColors.bg, BarSelectColors.fg, BarSelectColors.bg,
            MenuTable, MENU_TITLES, 0, 1, TitleHelp, &lastResult);
  }
  uint64_t Since() const { return pc::NowMs() - t0_; }
  std::vector<uint64_t> FromStart(const std::vector<uint64_t>& times) const {
    std::vector<uint64_t> out;
    for (uint64_t t : times) out.push_back(t - t0_);
    return out;
  }

  // Read k of a scripted run answers with these blocks; the totals count what the program has
  // sent before the read (earlier reads, retries).
  void AnswerRead(size_t sentBefore, const StatusBlock& status,
                  const ZoneParams (&zones)[ZONE_COUNT]) {
    AnswerAt(sentBefore + kReadRequestSize, ReadResponse(StatusBytes(status)));
    AnswerAt(sentBefore + 2 * kReadRequestSize, ReadResponse(ZoneBytes(zones)));
  }

  uint64_t t0_ = 0;
};

// Reads come every period while the bar or a pull-down waits, and none while a command's form
// does; after the command the period starts again.
TEST_F(LiveOverviewTest, ReadsEveryPeriodAtTheMenuAndNeverInsideAForm) {
  sim::Monitor* monitor = AttachSimulatedMonitor("--seed 3");
  ASSERT_NE(monitor, nullptr);
  RequestTimes requests(monitor);
  StartLiveOverview(3);
  // The Edit pull-down at 4.5 s, the Edit System form at 7.5 s, left at 20.5 s: the command
  // opens the Edit pull-down again, which is closed at 27 s and the bar left. Reads at 0, 3 and
  // 6 s, then a period after the command's end and a period after that.
  probe::Type(4500, "e");
  probe::Type(7500, "s");
  uint64_t formLeftMs = 0;
  probe::At(20500, [&] { formLeftMs = Since(); });
  probe::Type(20500, "\x1B");
  probe::Type(27000, "\x1B");
  probe::Type(27300, "\x1B");
  RunMenu();


  const std::vector<uint64_t> t = FromStart(requests.times);
  std::string shown;
  for (uint64_t x : t) shown += std::to_string(x) + " ";
  ASSERT_EQ(t.size(), 10u) << "five reads of two blocks each: " << shown;
  EXPECT_LT(t[0], 20u) << "the first read at the first wait of the menu";
  for (size_t i = 0; i < t.size(); i += 2) EXPECT_LT(t[i + 1] - t[i], 50u) << "zones after status";
  EXPECT_NEAR(static_cast<double>(t[2]), 3000, 20) << "a period after the first";
  EXPECT_NEAR(static_cast<double>(t[4]), 6000, 20) << "in the Edit pull-down";
  EXPECT_GT(formLeftMs, 20000u);
  EXPECT_GE(t[6], formLeftMs + 3000) << "nothing in the form; a period after the command";
  EXPECT_LT(t[6], formLeftMs + 3000 + 600);
  EXPECT_NEAR(static_cast<double>(t[8] - t[6]), 3000, 20) << "in the Edit pull-down again";
  EXPECT_EQ(Text(LIVE_MARKER_ROW, LIVE_MARKER_COLUMN, 6), LIVE_MARKER);
  // The zone table shows the monitor's plant as the last read found it.
  for (int z = 0; z < DeviceImage.system.zoneCount(); ++z) {
    EXPECT_EQ(DeviceImage.zones[z].alarmState(), monitor->Memory().zones[z].alarmState()) << z;
  }
}

// The menu's idle polls may sleep, but never past the next read.
TEST_F(LiveOverviewTest, TheIdlePollsWakeForTheNextRead) {
  sim::Monitor* monitor = AttachSimulatedMonitor("--seed 3");
  ASSERT_NE(monitor, nullptr);
  StartLiveOverview(3);
  std::vector<std::pair<uint64_t, int64_t>> seen;  // when, and how long a poll could sleep
  for (uint64_t at : {1000, 2500, 2990, 4000}) {
    probe::At(at, [&] { seen.emplace_back(Since(), pc::IdleSleepLimitMs()); });
  }
  probe::Type(5000, "\x1B");
  RunMenu();
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& [when, limit] : seen) {
    SCOPED_TRACE(when);
    const uint64_t nextRead = (when / 3000 + 1) * 3000;
    EXPECT_GE(limit, 0);
    EXPECT_LE(when + static_cast<uint64_t>(limit), nextRead + 20) << "past the next read";
  }
}

TEST_F(LiveOverviewTest, AKeyDuringAReadIsTakenAfterItAndAWaitingKeyGoesFirst) {
  struct Case {
    const char* name;
    bool typedBeforeTheMenu;
  } cases[] = {{"typed during the first read", false}, {"waiting when the menu starts", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Monitor* monitor = AttachSimulatedMonitor("--seed 5");
    ASSERT_NE(monitor, nullptr);
    RequestTimes requests(monitor);
    TextWatch live(LIVE_MARKER_ROW, LIVE_MARKER_COLUMN, LIVE_MARKER);
    TextWatch fileMenu(3, 1, "Open Setup");
    probe::Start();
    t0_ = pc::NowMs();
    if (c.typedBeforeTheMenu) {
      pc::headless::TypeKey('f', 0x21);
    } else {
      probe::Type(200, "f");
    }
    probe::Type(2000, "\x1B");
    probe::Type(2300, "\x1B");
    StartLiveOverview(60);
    RunMenu();
    StopLiveOverview();

    ASSERT_EQ(requests.times.size(), 2u);
    ASSERT_EQ(live.appearances, 1);
    ASSERT_EQ(fileMenu.appearances, 1) << "the key is not lost";
    if (c.typedBeforeTheMenu) {
      EXPECT_LT(fileMenu.firstMs, requests.times[0]) << "no read starts while a key waits";
    } else {
      EXPECT_LT(requests.times[1] - t0_, 200u) << "the read was under way when the key came";
      EXPECT_GT(live.firstMs - t0_, 600u) << "the zones take 0.65 s on the line";
      EXPECT_GE(fileMenu.firstMs, live.firstMs) << "the key is acted on after the read";
    }
    PutText(Blanks(6).c_str(), TitleColors.fg, TitleColors.bg, 0, LIVE_MARKER_COLUMN);
  }
}

// The marker between the title's name and the clock: the cells around it and the title stay.
TEST_F(LiveOverviewTest, TheMarkerCellsAndColours) {
  struct Case {
    int monochrome;
    uint8_t live, lost, title;
  } cases[] = {{0, kLiveAttr, kLostAttr, kTitleAttr}, {1, 0x70, 0x70, 0x07}};
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monochrome);
    SelectColorScheme(c.monochrome);
    DrawTitleBar();
    PutText("12:34 PM", TitleColors.fg, TitleColors.bg, 0, 70);
    const std::string before = Row(0);
    std::vector<uint8_t> beforeAttrs;
    for (int col = 0; col < 80; ++col) beforeAttrs.push_back(Attr(0, col));
    ZoneParams zones[ZONE_COUNT];
    AnswerRead(sent, StatusBlock{}, zones);  // read 1; read 2 goes unanswered, twice
    probe::Start();
    std::string liveRow, lostRow;
    std::vector<uint8_t> liveAttrs, lostAttrs;
    const auto keep = [](std::string* row, std::vector<uint8_t>* attrs) {
      *row = Row(0);
      for (int col = 0; col < 80; ++col) attrs->push_back(Attr(0, col));
    };
    probe::At(2000, [&] { keep(&liveRow, &liveAttrs); });
    probe::At(26000, [&] { keep(&lostRow, &lostAttrs); });
    probe::Type(26500, "\x1B");
    StartLiveOverview(3);
    RunMenu();
    StopLiveOverview();
    sent = peer->SentBytes().size();

    ASSERT_EQ(liveAttrs.size(), 80u);
    ASSERT_EQ(lostAttrs.size(), 80u);
    EXPECT_EQ(liveRow.substr(62, 6), " LIVE ");
    EXPECT_EQ(lostRow.substr(62, 6), " LOST ");
    for (int col = 0; col < 80; ++col) {
      const bool marker = col >= 62 && col < 68;
      if (marker) {
        EXPECT_EQ(liveAttrs[col], c.live) << col;
        EXPECT_EQ(lostAttrs[col], c.lost) << col;
      } else {
        EXPECT_EQ(liveRow[col], before[col]) << col;
        EXPECT_EQ(lostRow[col], before[col]) << col;
        EXPECT_EQ(liveAttrs[col], beforeAttrs[col]) << col;
        EXPECT_EQ(lostAttrs[col], beforeAttrs[col]) << col;
      }
    }
    EXPECT_EQ(before.substr(60, 10), Blanks(10)) << "the marker stands on blanks of the title";
    EXPECT_EQ(liveAttrs[61], c.title);
    EXPECT_EQ(liveAttrs[68], c.title);
  }
}

// A shown zone whose alarm state rises between two reads sounds the alert tone, once a read; a
// fall, a state outside the table and a zone the overview does not show sound none.
TEST_F(LiveOverviewTest, TheAlertToneWhenAnAlarmRises) {
  struct Read {
    int zone;
    uint8_t state;
    int zone2 = -1;
    uint8_t state2 = 0;
    uint32_t tones;  // in all, after the read
  } reads[] = {
      {0, ALARM_LEAK, -1, 0, 1},      {0, ALARM_LEAK, -1, 0, 1},     {0, ALARM_EVACUATE, -1, 0, 2},
      {0, ALARM_NONE, -1, 0, 2},      {0, ALARM_SPILL, -1, 0, 3},    {0, 7, -1, 0, 3},
      {0, ALARM_SPILL, -1, 0, 3},     {1, ALARM_LEAK, 2, ALARM_SPILL, 4},
      {3, ALARM_EVACUATE, -1, 0, 5},  {5, ALARM_EVACUATE, -1, 0, 5},
  };
  ASSERT_EQ(DeviceImage.system.zoneCount(), 4) << "zones 1 to 4 are shown";
  ZoneParams zones[ZONE_COUNT];
  for (ZoneParams& z : zones) z.setFlowOk(1);
  std::vector<uint32_t> tones;
  const uint32_t start = pc::TonesSounded();
  const size_t n = std::size(reads);
  for (size_t i = 0; i < n; ++i) {
    zones[reads[i].zone].setAlarmState(reads[i].state);
    if (reads[i].zone2 >= 0) zones[reads[i].zone2].setAlarmState(reads[i].state2);
    AnswerRead(2 * kReadRequestSize * i, StatusBlock{}, zones);
    probe::At(3000 * i + 1500, [&] { tones.push_back(pc::TonesSounded() - start); });
  }
  probe::Type(3000 * n, "\x1B");
  StartLiveOverview(3);
  RunMenu();

  ASSERT_EQ(tones.size(), n);
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(tones[i], reads[i].tones) << "read " << i + 1;
  EXPECT_EQ(pc::LastToneFrequency(), 500u) << "the alert tone";
  EXPECT_EQ(Text(4, 50, 8), "SPILL   ") << "zone 1 as read last";
  EXPECT_EQ(Text(7, 50, 8), "EVACUATE") << "zone 4";
}

// A read that fails (the monitor stops answering) shows LOST, and no notice, and sounds nothing;
// reading goes on, and the next read that succeeds shows LIVE again.
TEST_F(LiveOverviewTest, AFailedReadIsLostWithoutANoticeAndTheNextGoodOneIsLiveAgain) {
  sim::Monitor* monitor = AttachSimulatedMonitor("--stop-after 2");
  ASSERT_NE(monitor, nullptr);
  RequestTimes requests(monitor);
  TextWatch notice(7, 26, "TIME OUT ERROR");
  TextWatch lost(LIVE_MARKER_ROW, LIVE_MARKER_COLUMN, LOST_MARKER);
  uint32_t tonesAt2s = 0, tonesAt24s = 0;
  std::string at2s, at24s, at30s;
  std::vector<std::string> overviewAt2s, overviewAt24s;
  const auto overview = [] {
    std::vector<std::string> rows;
    for (int row = 3; row <= 24; ++row) rows.push_back(Row(row));
    return rows;
  };
  probe::At(2000, [&] {
    at2s = Text(LIVE_MARKER_ROW, LIVE_MARKER_COLUMN, 6);
    overviewAt2s = overview();
    tonesAt2s = pc::TonesSounded();
  });
  // The second read (3 s) fails after its one attempt: 2 s without a byte. Being shorter than the
  // period, the next read comes a period after its start.
  probe::At(5500, [&] {
    at24s = Text(LIVE_MARKER_ROW, LIVE_MARKER_COLUMN, 6);
    overviewAt24s = overview();
    tonesAt24s = pc::TonesSounded();
    monitor = AttachSimulatedMonitor("--seed 9");
    requests.Follow(monitor);
  });
  probe::At(9800, [&] { at30s = Text(LIVE_MARKER_ROW, LIVE_MARKER_COLUMN, 6); });
  probe::Type(10000, "\x1B");
  dos_files_test::TempDir dir;
  setenv("KVT_SESSION_LOG", (dir / "log").c_str(), 1);
  StartSessionLog();
  unsetenv("KVT_SESSION_LOG");
  StartLiveOverview(3);
  RunMenu();
  StopSessionLog();

  EXPECT_EQ(at2s, LIVE_MARKER);
  EXPECT_EQ(at24s, LOST_MARKER);
  // The session log: the reads lost, and back; not a line a read.
  const std::string log = dos_files_test::ReadFile(dir / "log");
  const size_t lostLine = log.find("\tnode 1\tLive overview\tTIME OUT ERROR\n");
  const size_t backLine = log.find("\tnode 1\tLive overview\tOK\n");
  EXPECT_NE(lostLine, std::string::npos) << log;
  EXPECT_NE(backLine, std::string::npos) << log;
  EXPECT_LT(lostLine, backLine) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_EQ(at30s, LIVE_MARKER);
  EXPECT_EQ(lost.appearances, 1);
  EXPECT_NEAR(static_cast<double>(lost.firstMs - t0_), 5000, 50)
      << "a silent monitor costs a live read 2 s, once, not the link's 10 s twice";
  EXPECT_EQ(notice.appearances, 0) << "no notice window";
  EXPECT_EQ(tonesAt24s, tonesAt2s) << "no tone";
  EXPECT_EQ(overviewAt24s, overviewAt2s) << "the overview as the last good read left it";
  std::string shown;
  for (uint64_t x : requests.times) shown += std::to_string(x - t0_) + " ";
  ASSERT_EQ(requests.times.size(), 4u) << "two reads of the new monitor: " << shown;
  EXPECT_NEAR(static_cast<double>(requests.times[0] - t0_), 6000, 20)
      << "a period after the start of the failed read";
}

// The port's trouble goes on the bottom rows as after the notice; no window, no tone. The key
// gives both rows back.
TEST_F(LiveOverviewTest, APortThatCannotBeOpenedShowsItsTroubleOnTheBottomRow) {
  ASSERT_TRUE(pc::ConnectSerialBackend(0, pc::MakeTtySerialBackend("/nonexistent/ttyUSB9")));
  ASSERT_EQ(OpenLink(0), 0);
  PutText("the bottom row", 7, 0, LastRow, 0);
  const std::string rowAbove = Row(LastRow - 1);
  TextWatch notice(7, 26, "TIME OUT ERROR");
  const uint32_t tones = pc::TonesSounded();
  std::string bottomAt1s, marker;
  probe::At(1000, [&] {
    // The trouble's rows: the bottom one, or the two bottom ones.
    bottomAt1s =
        Row(LastRow - 1).rfind("COM1: ", 0) == 0 ? Row(LastRow - 1) + Row(LastRow) : Row(LastRow);
    marker = Text(LIVE_MARKER_ROW, LIVE_MARKER_COLUMN, 6);
  });
  probe::Type(1500, "\x1B");
  StartLiveOverview(3);
  RunMenu();

  EXPECT_EQ(bottomAt1s.rfind("COM1: ", 0), 0u) << bottomAt1s;
  EXPECT_NE(bottomAt1s.find("ttyUSB9"), std::string::npos) << bottomAt1s;
  EXPECT_EQ(marker, LOST_MARKER);
  EXPECT_EQ(notice.appearances, 0);
  EXPECT_EQ(pc::TonesSounded(), tones);
  EXPECT_EQ(Text(LastRow, 0, 14), "the bottom row") << "the key took the trouble off";
  EXPECT_EQ(Row(LastRow - 1), rowAbove);
}

// Under an open pull-down the values go into what the pull-down keeps of the screen: the box and
// its shadow stay as they are, the cells beside them change, and closing it shows the new values.
TEST_F(LiveOverviewTest, UnderAnOpenPullDownTheValuesChangeBehindIt) {
  ZoneParams zones[ZONE_COUNT];
  zones[0].setLocation("UNDER THEBOX");
  zones[0].setFlowOk(1);
  zones[0].setAlarmState(ALARM_EVACUATE);
  zones[0].setCurrentPpm(1234.0f);
  AnswerRead(0, StatusBlock{}, zones);
  // The KVT pull-down: columns 35 to 50, rows 2 to 11; its shadow columns 51 and 52, row 12.
  pc::headless::TypeKey('k', 0x25);
  std::vector<std::string> boxBefore, boxAfter;
  std::string shadowChars;
  std::vector<uint8_t> attrs;
  const auto box = [] {
    std::vector<std::string> rows;
    for (int row = 2; row <= 12; ++row) rows.push_back(Text(row, 35, 18));
    return rows;
  };
  // The read runs at the pull-down's first wait, before the probe's first look.
  TextWatch opened(3, 36, "Get Setup", true);
  probe::At(1000, [&] {
    boxAfter = box();
    shadowChars = Text(4, 51, 2);
    for (int col : {37, 49, 50, 51, 52, 53, 59}) attrs.push_back(Attr(4, col));
  });
  probe::Type(1500, "\x1B");
  std::string closedLocation, closedAlarm;
  uint8_t closedAlarmAttr = 0, closedLocationAttr = 0;
  probe::At(2000, [&] {
    closedLocation = Text(4, 37, 12);
    closedAlarm = Text(4, 50, 8);
    closedAlarmAttr = Attr(4, 50);
    closedLocationAttr = Attr(4, 37);
  });
  probe::Type(2300, "\x1B");
  StartLiveOverview(60);
  RunMenu();

  ASSERT_EQ(opened.appearances, 1);
  for (int row = 2; row <= 12; ++row) boxBefore.push_back(opened.lastScreen.Text(row, 35, 18));
  ASSERT_EQ(peer->SentBytes().size(), 2 * kReadRequestSize);
  ASSERT_EQ(boxAfter.size(), 11u);
  for (int row = 2; row <= 11; ++row) {
    EXPECT_EQ(boxAfter[row - 2].substr(0, 16), boxBefore[row - 2].substr(0, 16)) << row;
  }
  EXPECT_EQ(boxAfter[2].substr(1, 14), "Send Setup    ");
  EXPECT_EQ(shadowChars, "VA") << "the new alarm text shows through the shadow";
  const std::vector<uint8_t> expected = {kWindowAttr, kWindowAttr, kWindowAttr, kShadowAttr,
                                         kShadowAttr, kLostAttr,   kScreenAttr};
  EXPECT_EQ(attrs, expected);
  EXPECT_EQ(Text(4, 59, 4), "1234");
  EXPECT_EQ(closedLocation, "UNDER THEBOX");
  EXPECT_EQ(closedAlarm, "EVACUATE");
  EXPECT_EQ(closedAlarmAttr, kLostAttr) << "an alarm in the alert colours";
  EXPECT_EQ(closedLocationAttr, kScreenAttr);
}

// Zones that are known keep their setup fields (an edit or an opened setup not sent yet): a live
// read takes what the monitor measures. Zones not known take the whole block.
TEST_F(LiveOverviewTest, OnlyTheMeasuredFieldsOfKnownZones) {
  struct Case {
    bool known;
    const char* location;
    uint16_t leakLevel;
    uint8_t refrigerant;
  } cases[] = {{true, "EDITED HERE", 123, GAS_NH3}, {false, "MONITOR ZONE", 500, 3}};
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.known);
    ResetDeviceImage();
    for (ZoneParams& z : DeviceImage.zones) z.setRefrigerant(GAS_NH3);
    DeviceImage.zones[0].setLocation("EDITED HERE");
    DeviceImage.zones[0].setLeakLevelPpm(123);
    if (c.known) MarkBlockKnown(OP_WRITE_ZONES);
    ZoneParams zones[ZONE_COUNT];
    zones[0].setLocation("MONITOR ZONE");
    zones[0].setLeakLevelPpm(500);
    zones[0].setRefrigerant(3);
    zones[0].setFlowOk(1);
    zones[0].setCurrentPpm(42.5f);
    zones[0].setAlarmState(ALARM_LEAK);
    zones[0].setPeakPpm(77);
    DigitStamp stamp;
    for (size_t i = 0; i < DIGIT_STAMP_SIZE; ++i) stamp.digits[i] = static_cast<uint8_t>(i % 10);
    zones[0].setPeakTime(stamp);
    zones[0].bytes[60] = 0xAB;  // reserved
    AnswerRead(sent, StatusBlock{}, zones);
    probe::Start();
    probe::Type(1000, "\x1B");
    StartLiveOverview(60);
    RunMenu();
    StopLiveOverview();
    sent = peer->SentBytes().size();

    const ZoneParams& z = DeviceImage.zones[0];
    EXPECT_EQ(z.location(), c.location);
    EXPECT_EQ(z.leakLevelPpm(), c.leakLevel);
    EXPECT_EQ(z.refrigerant(), c.refrigerant);
    EXPECT_EQ(z.bytes[60], c.known ? 0 : 0xAB);
    EXPECT_EQ(z.flowOk(), 1);
    EXPECT_EQ(z.currentPpm(), 42.5f);
    EXPECT_EQ(z.alarmState(), ALARM_LEAK);
    EXPECT_EQ(z.peakPpm(), 77);
    EXPECT_EQ(std::memcmp(z.bytes + 37, stamp.digits, DIGIT_STAMP_SIZE), 0);
    EXPECT_TRUE(BlockKnown(OP_READ_ZONES));
    EXPECT_EQ(Text(4, 37, 12), std::string(c.location).append(12, ' ').substr(0, 12));
    EXPECT_EQ(Text(4, 59, 4), "0042");
  }
}

// Start-up turns it on from the command line or the environment, beside the letter switches;
// without either, the menu reads nothing.
TEST_F(LiveOverviewTest, StartUpTurnsItOnOnlyWhenAsked) {
  struct Case {
    std::vector<const char*> argv;
    const char* environment;
    int mono, serial;
    size_t requests;  // in 10 s at the menu
  } cases[] = {
      {{"kvt"}, nullptr, 0, 0, 0},
      {{"kvt", "m"}, nullptr, 1, 0, 0},
      {{"kvt", "m", "--live=3"}, nullptr, 1, 0, 8},
      {{"kvt", "--live", "s"}, nullptr, 0, 1, 2},
      {{"kvt"}, "4", 0, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.argv.size()) + " arguments, " + c.argv.back());
    sim::Monitor* monitor = AttachSimulatedMonitor("--seed 2");
    ASSERT_NE(monitor, nullptr);
    if (c.environment) setenv("KVT_LIVE", c.environment, 1);
    StartUp(static_cast<int>(c.argv.size()), c.argv.data());
    unsetenv("KVT_LIVE");
    EXPECT_EQ(MonochromeSwitch, c.mono);
    EXPECT_EQ(SerialNumberSwitch, c.serial);
    const uint64_t afterStartUp = monitor->Slave().RequestsSeen();
    EXPECT_EQ(afterStartUp, 7u) << "the start-up poll";
    probe::Start();
    probe::Type(10000, "\x1B");
    RunMenu();
    StopLiveOverview();
    EXPECT_EQ(monitor->Slave().RequestsSeen() - afterStartUp, c.requests);
  }
}

}  // namespace
