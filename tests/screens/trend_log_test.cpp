#include "screens/trend_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/current_path.h"
#include "hooks/file_faults.h"
#include "link/block_transfers_test_support.h"
#include "model/blocks.h"
#include "model/digit_stamp.h"
#include "pc/dos_files.h"
#include "pc/dos_files_test_support.h"
#include "pc/host/speaker.h"
#include "pc/keyboard.h"
#include "screens/edit_test_support.h"
#include "support/probe.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/shadow.h"
#include "tui/window_test_support.h"

namespace {

using namespace link_test;
using dos_files_test::ReadFile;
using dos_files_test::TempDir;
using dos_files_test::WriteFile;

// Sample slot k carries PPM 1000 + k and a stamp of its own, so that a line names its slot.
TrendLog NumberedLog(uint16_t nextSample) {
  TrendLog log;
  log.setNextSample(nextSample);
  for (int k = 0; k < TREND_SAMPLE_COUNT; ++k) {
    log.setSamplePpm(k, static_cast<uint16_t>(1000 + k));
    log.setSampleTime(k, MakeDigitStamp({2003, 1 + k % 12, 1 + k % 28, k % 24, k % 60, k % 60}));
  }
  return log;
}

std::string LineOfSlot(const TrendLog& log, int k) {
  const std::string ppm = std::to_string(log.samplePpm(k));
  return DigitStampText(log.sampleTime(k)) + "," + std::string(5 - ppm.size(), ' ') + ppm;
}

TEST(TrendLinesTest, SampleLineShape) {
  TrendLog log;
  log.setNextSample(1);
  log.setSampleTime(0, MakeDigitStamp({2003, 11, 28, 9, 5, 7}));
  log.setSamplePpm(0, 7);
  BuildTrendLines(log);
  EXPECT_STREQ(TrendLines[0], "11/28/2003 09:05:07,    7");
  EXPECT_STREQ(TrendLines[1], "00/00/2000 00:00:00,    0") << "slot 99 of an empty log";
}

TEST(TrendLinesTest, NewestFirstRoundTheRing) {
  struct Case {
    uint16_t nextSample;
    int line, slot;
  };
  const Case cases[] =
      {
          {0, 0, 99},     {0, 1, 98},      {0, 99, 0}, {5, 0, 4},   {5, 4, 0},
          {5, 5, 99},     {1, 0, 0},       {1, 1, 99}, {99, 0, 98}, {100, 0, 99},
          {65535, 0, 34}, {65535, 35, 99},  // a nextSample above 99 counts modulo 100
      };
  for (const Case& c : cases) {
    const TrendLog log = NumberedLog(c.nextSample);
    BuildTrendLines(log);
    EXPECT_EQ(TrendLines[c.line], LineOfSlot(log, c.slot))
        << "nextSample " << c.nextSample << " line " << c.line;
  }
}

TEST(TrendLinesTest, WorstBytesKeepEveryLineAt25Characters) {
  TrendLog log;
  std::memset(log.bytes, 0xFF, TREND_LOG_SIZE);  // nextSample 65535, digits 255, PPM 65535
  std::memset(TrendLines, 'x', sizeof TrendLines);
  BuildTrendLines(log);
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    ASSERT_EQ(std::strlen(TrendLines[i]), static_cast<size_t>(TREND_LINE_LENGTH)) << i;
    EXPECT_STREQ(TrendLines[i], "?\?/?\?/20?\? ?\?:?\?:?\?,65535");
  }
}

// The trend file the lines of log make: newest first, 25 characters and CR LF each.
std::string ExpectedFile(const TrendLog& log) {
  std::string file;
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) file += LineOfSlot(log, TrendSlot(log, i)) + "\r\n";
  return file;
}

TrendLog WorstLog() {
  TrendLog log;
  std::memset(log.bytes, 0xFF, TREND_LOG_SIZE);
  return log;
}

// The link with a scripted monitor, the overview drawn, a directory of the test's own as the
// current path.
class TrendCommandTest : public edit_test::EditScreenTest {
 protected:
  void SetUp() override {
    EditScreenTest::SetUp();
    MousePresent = 0;
    PointerLevel = -1;
    pc::ClearFileFaults();
    std::strcpy(CurrentPath.drive, "");
    std::strcpy(CurrentPath.directory, (dir.path() + "/").c_str());
    std::memset(TrendLines, 0, sizeof TrendLines);
  }
  void TearDown() override {
    pc::ClearFileFaults();
    EXPECT_EQ(pc::OpenFileCount(), 0);
    EditScreenTest::TearDown();
  }

  // Chooses the zone on the overview's zone table: items 0–3 are zones 1–4, then a separator.
  static void ChooseZoneAt(uint64_t t, int zone) {
    const int item = zone + zone / 4;
    for (int i = 0; i < item; ++i) probe::TypeExtended(t, pc::SCAN_DOWN);
    probe::Type(t + 1, "\r");
  }

  std::vector<std::string> Files() const { return dos_files_test::Entries(dir.path()); }

  TempDir dir;
};

TEST_F(TrendCommandTest, ReadsListsAndSavesNewestFirst) {
  struct Case {
    const char* name;
    int zone;
    TrendLog log;
    const char* title;
    const char* typed;  // the name as typed, blanks and all
    const char* file;
  };
  const Case cases[] = {
      {"numbered", 4, NumberedLog(5), "ZONE 05 TREND DATA", " Z 5\r", "Z5.txt"},
      {"zeros", 0, TrendLog{}, "ZONE 01 TREND DATA", "ZEROS\r", "ZEROS.txt"},
      {"worst", 15, WorstLog(), "ZONE 16 TREND DATA", "W O R S \r", "WORS.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer->ClearSent();
    probe::Start();
    const Bytes block(c.log.bytes, c.log.bytes + TREND_LOG_SIZE);
    AnswerAt(8, ReadResponse(block));
    ChooseZoneAt(10, c.zone);
    probe::At(3000, [&c] {
      EXPECT_EQ(Text(3, 25, 27),
                "\xDA\xC4\xC4\xC4" + std::string(c.title) + "\xC4\xC4\xC4\xC4\xBF");
      for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Text(4 + i, 25, 27), "\xB3" + LineOfSlot(c.log, TrendSlot(c.log, i)) + "\xB3")
            << "row " << 4 + i;
      }
      EXPECT_EQ(Text(24, 25, 2), "\xC0\xC4");
      EXPECT_EQ(Attr(4, 26), MakeAttribute(WindowColors.bg, WindowColors.fg)) << "the bar";
      EXPECT_EQ(Attr(5, 26), MakeAttribute(WindowColors.fg, WindowColors.bg));
    });
    probe::Type(3100, "\x1b");  // leaving the list still brings the prompt
    probe::At(3200, [] {
      EXPECT_EQ(Text(3, 25, 33), "\xDA" + std::string(31, '\xC4') + "\xBF");
      EXPECT_EQ(Text(4, 25, 33), "\xB3Save Trend data as >  " + std::string(8, ' ') + " \xB3");
      EXPECT_EQ(Attr(4, 48), MakeAttribute(FieldColors.fg, FieldColors.bg));
      EXPECT_EQ(Attr(4, 55), MakeAttribute(FieldColors.fg, FieldColors.bg));
      EXPECT_EQ(pc::headless::CursorCol(), 48);
      EXPECT_TRUE(pc::headless::CursorVisible());
    });
    probe::Type(3300, c.typed);
    const std::vector<uint8_t> before = window_test::TextMemory(window_test::kPageBytes);
    GetTrendCommand();
    EXPECT_EQ(probe::Pending(), 0);
    EXPECT_EQ(peer->SentBytes(), ReadRequest(1, static_cast<uint16_t>(48 + c.zone), 1502));
    const std::string saved = ReadFile(dir / c.file);
    EXPECT_EQ(saved.size(), static_cast<size_t>(TREND_FILE_SIZE));
    EXPECT_EQ(saved, ExpectedFile(c.log));
    EXPECT_EQ(window_test::TextMemory(window_test::kPageBytes), before) << "the screen given back";
    EXPECT_FALSE(pc::headless::CursorVisible());
    EXPECT_EQ(KeyAvailable(), 0) << "no key is queued";
  }
  EXPECT_EQ(ReadFile(dir / "ZEROS.txt").substr(0, 27), "00/00/2000 00:00:00,    0\r\n");
  EXPECT_EQ(ReadFile(dir / "Z5.txt").substr(5 * 27, 25), LineOfSlot(NumberedLog(5), 99));
}

TEST_F(TrendCommandTest, SavesTheTrendOfTheSimulatedMonitor) {
  sim::Monitor* monitor = AttachSimulatedMonitor("");
  ASSERT_NE(monitor, nullptr);
  const TrendLog history = monitor->Memory().trendLogs[2];
  ChooseZoneAt(10, 2);
  probe::At(4000, [&history] {
    EXPECT_EQ(Text(3, 29, 18), "ZONE 03 TREND DATA");
    EXPECT_EQ(Text(4, 26, 25), LineOfSlot(history, TrendSlot(history, 0)));
  });
  probe::Type(4100, "\x1bSIM\r");
  GetTrendCommand();
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(std::memcmp(DeviceImage.trendLog.bytes, history.bytes, TREND_LOG_SIZE), 0);
  EXPECT_EQ(ReadFile(dir / "SIM.txt"), ExpectedFile(history));
  EXPECT_NE(ExpectedFile(history), ExpectedFile(TrendLog{})) << "the monitor has a history";
}

TEST_F(TrendCommandTest, EscapeAtTheChooserReadsNothing) {
  probe::Type(10, "\x1b");
  GetTrendCommand();
  EXPECT_TRUE(peer->SentBytes().empty());
  EXPECT_TRUE(Files().empty());
}

TEST_F(TrendCommandTest, FailedReadKeepsTheOldLinesAndAsksNothing) {
  BuildTrendLines(NumberedLog(42));
  char kept[TREND_SAMPLE_COUNT][TREND_LINE_SLOT];
  std::memcpy(kept, TrendLines, sizeof kept);
  TextWatch prompt(4, 26, "Save Trend data as >");
  ChooseZoneAt(10, 2);  // the monitor never answers
  GetTrendCommand();
  EXPECT_EQ(peer->SentBytes(), Concat(ReadRequest(1, 50, 1502), ReadRequest(1, 50, 1502)));
  EXPECT_EQ(prompt.appearances, 0);
  EXPECT_EQ(std::memcmp(kept, TrendLines, sizeof kept), 0);
  EXPECT_TRUE(Files().empty());
}

TEST_F(TrendCommandTest, PromptSavesOnlyANameWithCharacters) {
  BuildTrendLines(NumberedLog(7));
  struct Case {
    const char* typed;
    const char* file;  // or null: nothing saved
  };
  const Case cases[] = {{"\x1b", nullptr},
                        {"\r", nullptr},
                        {"   \r\x1b", nullptr},
                        {"   \rAB\r", "AB.txt"},
                        {"AB\x1b", nullptr},
                        {"A B C\r", "ABC.txt"},
                        {"TOOLONGNAME\r", "TOOLONGN.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    probe::Start();
    probe::Type(10, c.typed);
    SaveTrendPrompt();
    EXPECT_EQ(Files(), c.file ? std::vector<std::string>{c.file} : std::vector<std::string>{});
    if (c.file) {
      EXPECT_EQ(ReadFile(dir / c.file), ExpectedFile(NumberedLog(7)));
      std::filesystem::remove(dir / c.file);
    }
    EXPECT_EQ(KeyAvailable(), 0);
  }
}

// A name of blanks only is refused with the tone; the prompt stays open, its field empty, for
// another name.
TEST_F(TrendCommandTest, ANameOfBlanksOnlySoundsTheToneAndAsksAgain) {
  BuildTrendLines(NumberedLog(7));
  probe::Start();
  probe::Type(100, "  \r");
  uint32_t tones = 0;
  std::string prompt, field;
  probe::At(50, [&] { tones = pc::TonesSounded(); });
  probe::At(600, [&] {
    EXPECT_EQ(pc::TonesSounded(), tones + 1);
    EXPECT_TRUE(Files().empty()) << "nothing written";
    prompt = Text(4, 26, 20);
    field = Text(4, 48, 8);
  });
  probe::Type(700, "T1\r");
  SaveTrendPrompt();
  EXPECT_EQ(prompt, "Save Trend data as >");
  EXPECT_EQ(field, std::string(8, ' '));
  EXPECT_EQ(Files(), std::vector<std::string>{"T1.txt"});
}

// The overwrite and disk-error questions: the old file is replaced only by a whole new one.
TEST_F(TrendCommandTest, SaveAsksBeforeReplacingAndAfterDiskErrors) {
  struct Case {
    const char* name;
    bool oldFile;
    void (*fault)();
    const char* answers;
    int result;
    bool replaced;  // else the old file (or none) stays
  };
  const Case cases[] = {
      {"new file", false, [] {}, "", 1, true},
      {"overwrite yes", true, [] {}, "y", 1, true},
      {"overwrite no", true, [] {}, "n", 0, false},
      {"create fails, retry", false, [] { pc::FailFileStep(pc::FILE_STEP_CREATE, EACCES); }, "y", 1,
       true},
      {"create fails, give up", false, [] { pc::FailFileStep(pc::FILE_STEP_CREATE, EACCES, 5); },
       "n", 0, false},
      {"disk full, give up", true, [] { pc::LimitDiskSpace(1000); }, "yn", 0, false},
      {"write fails, retry", true, [] { pc::FailFileStep(pc::FILE_STEP_WRITE, EIO); }, "yy", 1,
       true},
  };
  const TrendLog log = NumberedLog(33);
  BuildTrendLines(log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "TREND.txt";
    std::filesystem::remove(path);
    if (c.oldFile) WriteFile(path, "old trend");
    pc::ClearFileFaults();
    c.fault();
    probe::Start();
    for (size_t i = 0; i < std::strlen(c.answers); ++i) probe::Type(500 + 500 * i, {c.answers[i]});
    EXPECT_EQ(SaveTrendFile("TREND"), c.result);
    pc::ClearFileFaults();
    EXPECT_EQ(KeyAvailable(), 0) << "every answer was asked for";
    const std::string expected = c.replaced ? ExpectedFile(log) : (c.oldFile ? "old trend" : "");
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(Files(), (c.replaced || c.oldFile) ? std::vector<std::string>{"TREND.txt"}
                                                 : std::vector<std::string>{})
        << "no temporary file is left";
  }
}

}  // namespace
