#include <gtest/gtest.h>

#include "app/idle_clock.h"
#include "pc/clock.h"
#include "pc/safe_point.h"
#include "support/probe.h"
#include "support/test_machine.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/notice.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

class IdleClockTest : public ScreenReadyTest {
 protected:
  void SetUp() override {
    ScreenReadyTest::SetUp();
    LastClockMinute = 0;
    IdleBusy = 0;
  }
  static void StartAt(int hour, int minute, int second) {
    pc::SetVirtualDateTime({2003, 11, 28, hour, minute, second, 0, 5});
  }
};

TEST_F(IdleClockTest, MinuteZeroWaitsForTheNextMinute) {
  StartAt(10, 0, 30);
  IdleTask();
  EXPECT_EQ(Text(0, 70, 8), "        ") << "minute 0 equals the initial LastClockMinute";
  pc::Delay(30 * 1000);
  IdleTask();
  EXPECT_EQ(Text(0, 70, 8), "10:01 AM");
  EXPECT_EQ(Text(0, 0, 13), "Nov 28, 2003 ");
  EXPECT_EQ(Attr(0, 70), 0x0E);
  EXPECT_EQ(Attr(0, 0), 0x0E);
}

TEST_F(IdleClockTest, IdlePollsSleepUntilTheMinuteTheClockShowsNextAndNoLonger) {
  struct Case {
    int minute, second;
    bool drawn;  // the minute changed, so the clock line is drawn
  } cases[] = {{5, 0, true}, {5, 59, true}, {0, 30, false}, {59, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minute << ":" << c.second);
    StartHeadless({});
    LastClockMinute = 0;
    StartAt(23, c.minute, c.second);
    IdleTask();
    EXPECT_EQ(Text(0, 70, 1) != " ", c.drawn);
    // Each read of the time stands till the next minute: the polls wait for nothing else.
    for (int i = 0; i < 3; ++i) {
      pc::IdleWait();
      IdleTask();
    }
    const int64_t untilNextMinute = (60 - c.second) * 1000 - static_cast<int64_t>(pc::Now().millisecond);
    EXPECT_EQ(pc::IdleSleepLimitMs(), untilNextMinute);
  }
}

TEST_F(IdleClockTest, RedrawnOnceAMinuteAtMostAndTheCursorStays) {
  StartAt(13, 5, 0);
  SetCursor(12, 34);
  IdleTask();
  EXPECT_EQ(Text(0, 70, 8), "01:05 PM");
  PutText("XXXXXXXX", 7, 0, 0, 70);
  SetCursor(12, 34);
  IdleTask();
  EXPECT_EQ(Text(0, 70, 8), "XXXXXXXX") << "same minute: nothing drawn";
  pc::Delay(60 * 1000);
  IdleTask();
  EXPECT_EQ(Text(0, 70, 8), "01:06 PM");
  int row = 0, col = 0;
  GetCursor(&row, &col);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(col, 34);
}

TEST_F(IdleClockTest, TheClockRunsWhileTheProgramWaitsForAKey) {
  StartAt(23, 59, 58);
  LastClockMinute = 59;
  probe::Start();
  probe::AlsoRun(IdleTask);
  probe::Type(3000, "a");
  EXPECT_EQ(ReadKey(KEYS_ALL), 'a');
  EXPECT_EQ(Text(0, 70, 8), "00:00 AM") << "midnight: hour 0 stays 00";
  EXPECT_EQ(Text(0, 0, 12), "Nov 29, 2003");
}

TEST_F(IdleClockTest, NoticeWindowFitsItsText) {
  ScrollRect(0, ScreenColors.fg, ScreenColors.bg, 0, 0, LastRow, LastColumn, 0);
  Window* w = nullptr;
  ASSERT_EQ(OpenNotice(&w, "KVT SYSTEM DATA UPDATED", 8, 30), 1);
  EXPECT_EQ(Char(8, 30), 0xDA);
  EXPECT_EQ(Char(10, 54), 0xD9);
  EXPECT_EQ(Text(9, 31, 23), "KVT SYSTEM DATA UPDATED");
  EXPECT_EQ(Attr(9, 31), 0x4E) << "yellow on red";
  CloseWindow(w);
  EXPECT_EQ(Char(9, 31), ' ');
}

}  // namespace
