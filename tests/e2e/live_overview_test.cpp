// kvt --live against kvt-sim on a pty: the title row's marker, the reads every period, and the
// zone table following the simulated plant while the program waits at its menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace e2e;

// The zone table's rows as text, frame included.
std::vector<std::string> ZoneTable(SimFixture& fx) {
  std::vector<std::string> rows;
  for (int row = 4; row <= 22; ++row) rows.push_back(fx.Text(row, 33, 46));
  return rows;
}

TEST(LiveOverview, MarkerReadsEveryPeriodAndTheZonesMove) {
  KvtRun run;
  run.args = "--live=3";
  SimFixture fx("live", run);
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(0, 62, " LIVE "));
  const Cell marker = fx.CellAt(0, 63);
  EXPECT_EQ(marker.fg, ANSI_BLACK) << "the title colours reversed: black on yellow";
  EXPECT_EQ(marker.bg, ANSI_YELLOW);
  EXPECT_NE(fx.T().Row(0).find("TALVORINE INCORPORATED - KVT PC INTERFACE   LIVE "),
            std::string::npos)
      << fx.T().Row(0);

  // After the start-up poll's seven reads: status (17) and zones (18), a read every 3 s.
  const size_t poll = 7;
  ASSERT_TRUE(WaitUntil([&] { return fx.RequestCount() >= poll + 4; }, LONG_WAIT,
                        "two live reads"));
  const std::vector<Frame> reads = fx.Requests();
  for (size_t i = poll; i < poll + 4; ++i) {
    EXPECT_EQ(reads[i].Function(), 3) << i;
    EXPECT_EQ(reads[i].Register(), (i - poll) % 2 == 0 ? 17 : 18) << i;
  }
  const double period = reads[poll + 2].atSeconds - reads[poll].atSeconds;
  EXPECT_GT(period, 2.9);
  EXPECT_LT(period, 6.0) << "a period, with room for a loaded machine";

  const std::vector<std::string> before = ZoneTable(fx);
  EXPECT_TRUE(WaitUntil([&] { return ZoneTable(fx) != before; }, LONG_WAIT,
                        "a value of the zone table to change"));
  const std::vector<Frame> later = fx.Requests();
  for (size_t i = poll; i < later.size(); ++i) EXPECT_EQ(later[i].Function(), 3) << "reads only";
}

}  // namespace
