#include "ctl/watch_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ctl/exit_codes.h"
#include "ctl/watch_rows.h"
#include "pc/dos_files_test_support.h"

namespace {

using dos_files_test::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// 2027-01-02 23:59:59 and a second later, UTC.
constexpr int64_t kLastSecondMs = 1798934399000;
constexpr int64_t kNextDayMs = kLastSecondMs + 1000;

TEST(WatchOutput, AFileADayEachWithItsHeader) {
  TempDir dir;
  WatchOutput output(dir / "log-%F.csv", "h\n");
  EXPECT_EQ(output.NameAt(kLastSecondMs), dir / "log-2027-01-02.csv");
  EXPECT_EQ(output.Write(kLastSecondMs - 1000, 0, "a\n"), EXIT_DONE);
  EXPECT_EQ(output.Write(kLastSecondMs, 1000, "b\nc\n"), EXIT_DONE);
  EXPECT_EQ(output.CurrentName(), dir / "log-2027-01-02.csv");
  EXPECT_EQ(output.Write(kNextDayMs, 2000, "d\n"), EXIT_DONE);
  EXPECT_EQ(output.CurrentName(), dir / "log-2027-01-03.csv");
  EXPECT_EQ(output.Close(), EXIT_DONE);
  EXPECT_EQ(ReadAll(dir / "log-2027-01-02.csv"), "h\na\nb\nc\n");
  EXPECT_EQ(ReadAll(dir / "log-2027-01-03.csv"), "h\nd\n");
}

TEST(WatchOutput, AFileThatHoldsRowsIsAppendedToWithoutAHeader) {
  TempDir dir;
  std::ofstream(dir / "log.csv") << "h\nold\n";
  WatchOutput output(dir / "log.csv", "h\n");
  EXPECT_EQ(output.Write(kLastSecondMs, 0, "new\n"), EXIT_DONE);
  EXPECT_EQ(output.Close(), EXIT_DONE);
  EXPECT_EQ(ReadAll(dir / "log.csv"), "h\nold\nnew\n");
}

// logrotate moves the file away: the next period's rows start a new one under the name.
TEST(WatchOutput, AFileMovedAwayIsMadeAnewUnderItsName) {
  TempDir dir;
  WatchOutput output(dir / "log.csv", "h\n");
  EXPECT_EQ(output.Write(kLastSecondMs, 0, "a\n"), EXIT_DONE);
  ASSERT_EQ(rename((dir / "log.csv").c_str(), (dir / "log.csv.1").c_str()), 0);
  EXPECT_EQ(output.Write(kNextDayMs, 1000, "b\n"), EXIT_DONE);
  EXPECT_EQ(output.Close(), EXIT_DONE);
  EXPECT_EQ(ReadAll(dir / "log.csv.1"), "h\na\n");
  EXPECT_EQ(ReadAll(dir / "log.csv"), "h\nb\n");
}

TEST(WatchOutput, AFileThatCannotBeMadeIsToldWithItsReason) {
  TempDir dir;
  WatchOutput output(dir / "no/such/%F.csv", "h\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(output.Write(kLastSecondMs, 0, "a\n"), EXIT_FILE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kvtctl: " + (dir / "no/such/2027-01-02.csv") + ": No such file or directory\n");
  WatchOutput directory(dir.path(), "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(directory.Write(kLastSecondMs, 0, "a\n"), EXIT_FILE);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(": Is a directory"), std::string::npos);
}

TEST(WatchOutput, StandardOutputGetsTheHeaderOnce) {
  WatchOutput output("-", "h\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(output.Write(kLastSecondMs, 0, "a\n"), EXIT_DONE);
  EXPECT_EQ(output.Write(kNextDayMs, 1000, "b\n"), EXIT_DONE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "h\na\nb\n");
  EXPECT_EQ(output.CurrentName(), "-");
}

// The rows' fields: CSV quoting, a concentration that is no number, values out of the tables.
TEST(WatchRows, FieldsAsCsvAndJson) {
  WatchRow row;
  row.utcMs = kLastSecondMs;
  row.port = "tcp:10.0.0.5:4001";
  row.node = 12;
  row.site = "PLANT \"B\"";
  row.zone = 16;
  row.location = " DOCK";
  row.gas = "NH3";
  row.ppm = std::nanf("");
  row.alarmState = 9;
  row.flowOk = false;
  row.mode = 1;
  row.state = 200;
  row.faultWord = 0x8001;
  EXPECT_EQ(WatchCsvLine(row),
            "2027-01-02T23:59:59Z,tcp:10.0.0.5:4001,12,\"PLANT \"\"B\"\"\",16,\" DOCK\",NH3,,9,"
            "NO FLOW,HOLDING,200,32769,\n");
  const std::string json = WatchJsonLine(row);
  EXPECT_NE(json.find("\"ppm\":null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"alarmState\":\"9\",\"alarmStateValue\":9"), std::string::npos) << json;
  EXPECT_NE(json.find("\"site\":\"PLANT \\\"B\\\"\""), std::string::npos) << json;
  EXPECT_EQ(json.back(), '\n');
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1);
  const WatchRow failed = WatchErrorRow(kLastSecondMs, "sim", 1, "CRC ERROR, again");
  EXPECT_EQ(WatchCsvLine(failed), "2027-01-02T23:59:59Z,sim,1,,,,,,,,,,,\"CRC ERROR, again\"\n");
}

}  // namespace
