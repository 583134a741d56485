// The link reports to the reporter its caller installs and draws nothing itself; a program
// without a screen reports one line on a stream.
#include "link/link_reporter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "link/block_transfers.h"
#include "link/block_transfers_test_support.h"
#include "link/modbus_transaction.h"
#include "pc/host/speaker.h"
#include "pc/serial_ports.h"
#include "tui/screen/text_output.h"

namespace {

using namespace link_test;

// Every report, in order, as one line of text.
class RecordingReporter final : public LinkReporter {
 public:
  void TransferStarting() override { reports.push_back("start"); }
  void Failed(const char* text, int port) override {
    reports.push_back(std::string("failed ") + text + " on " + std::to_string(port));
  }
  void Note(const std::string& text) override { reports.push_back("note " + text); }
  void Closed() override { reports.push_back("closed"); }

  std::vector<std::string> reports;
};

class LinkReporterTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    KvtLink().reporter = &reporter;
  }
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) rows.push_back(Row(row));
    return rows;
  }

  RecordingReporter reporter;
};

TEST_F(LinkReporterTest, EachTransferStartsAndAFailureIsReportedInTheProgramsWords) {
  const struct {
    const char* name;
    Bytes response;  // empty: silence
    LinkResult result;
    std::vector<std::string> reports;
  } cases[] = {
      {"answered", ReadResponse(Pattern(10, 1)), LINK_OK, {"start"}},
      {"silent", {}, LINK_TIMEOUT, {"start", "failed TIME OUT ERROR on 0"}},
      {"bad CRC",
       [] {
         Bytes b = ReadResponse(Pattern(10, 1));
         b.back() ^= 0xFF;
         return b;
       }(),
       LINK_CRC_ERROR,
       {"start", "failed CRC ERROR on 0"}},
      {"function 4",
       ReadResponse(Pattern(10, 1), 1, 4),
       LINK_RESPONSE_ERROR,
       {"start", "failed RESPONSE ERROR on 0"}},
  };
  PutText("the screen", 14, 1, 7, 26);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer = pc::AttachScriptedSerialPeer(0);
    if (!c.response.empty()) {
      AnswerAt(8, c.response);
      AnswerAt(16, c.response);
    }
    reporter.reports.clear();
    const std::vector<std::string> screen = Screen();
    const uint32_t tones = pc::TonesSounded();
    EXPECT_EQ(ReadStatus(), c.result);
    EXPECT_EQ(reporter.reports, c.reports);
    EXPECT_EQ(Screen(), screen) << "the link draws nothing";
    EXPECT_EQ(pc::TonesSounded(), tones);
  }
  reporter.reports.clear();
  EXPECT_EQ(ReadTrendLog(16), LINK_FUNCTION_ERROR);
  EXPECT_EQ(reporter.reports, (std::vector<std::string>{"start", "failed FUNCTION ERROR on 0"}));
}

TEST_F(LinkReporterTest, TheEchoIsNotedOnceAndTheCloseIsTold) {
  const Bytes request = ReadRequest(1, 17, 10);
  const Bytes answer = ReadResponse(Pattern(10, 3));
  for (size_t sent = 8; sent <= 16; sent += 8) {
    peer->ReplyAfter(sent, {{1, request}, {20, answer}});
    EXPECT_EQ(ReadStatus(), LINK_OK);
  }
  CloseLink();
  EXPECT_EQ(
      reporter.reports,
      (std::vector<std::string>{
          "start", "note COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped",
          "start", "closed"}));
  ASSERT_EQ(OpenLink(0), SERIAL_OK);  // for the fixture's close
}

// Without a reporter the results still come back, and nothing is drawn or waited.
TEST_F(LinkReporterTest, WithoutAReporterNothingIsTold) {
  KvtLink().reporter = nullptr;
  const std::vector<std::string> screen = Screen();
  const uint64_t start = pc::NowMs();
  EXPECT_EQ(ReadStatus(), LINK_TIMEOUT);
  EXPECT_EQ(ReportLinkError(LINK_CRC_ERROR), LINK_CRC_ERROR);
  EXPECT_LT(pc::NowMs() - start, 2u * LINK_IDLE_LIMIT_MS + LINK_RETRY_PAUSE_MS + 1000);
  EXPECT_EQ(Screen(), screen);
}

TEST(LinkResultText, EveryResultAndWhatIsNone) {
  const struct {
    LinkResult result;
    const char* text;
  } cases[] = {
      {LINK_OK, "NO ERROR"},
      {LINK_TIMEOUT, "TIME OUT ERROR"},
      {LINK_CRC_ERROR, "CRC ERROR"},
      {LINK_RESPONSE_ERROR, "RESPONSE ERROR"},
      {LINK_FUNCTION_ERROR, "FUNCTION ERROR"},
      {LINK_EXCEPTION, "the monitor refused the request"},
      {5, "SERIAL PORT ERROR"},
      {-5, "SERIAL PORT ERROR"},
  };
  for (const auto& c : cases) EXPECT_STREQ(LinkResultText(c.result), c.text) << c.result;
}

// What a stream reporter wrote, one report after another.
std::string StreamReports(const std::function<void(LinkReporter&)>& report) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  EXPECT_NE(stream, nullptr);
  {
    StreamLinkReporter reporter("kvtctl", stream);
    report(reporter);
  }
  std::fclose(stream);
  std::string written(text, size);
  free(text);
  return written;
}

class StreamLinkReporterTest : public HeadlessTest {};

TEST_F(StreamLinkReporterTest, OneLinePerReportWithThePortsProblemWhenKnown) {
  // COM1 has nothing connected and no problem; COM2 names a device that is not there.
  StartHeadless({.com2 = "/nonexistent/ttyUSB9"});
  EXPECT_FALSE(pc::SerialPortConnected(1));
  const std::string written = StreamReports([](LinkReporter& r) {
    r.TransferStarting();
    r.Failed("TIME OUT ERROR", 0);
    r.Failed("TIME OUT ERROR", 1);
    r.Note("COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped");
    r.Closed();
  });
  const std::string problem = pc::SerialPortProblem(1);
  EXPECT_EQ(problem.rfind("COM2: cannot open /nonexistent/ttyUSB9: No such file or directory", 0),
            0u)
      << problem;
  EXPECT_EQ(
      written,
      "kvtctl: TIME OUT ERROR\n"
      "kvtctl: TIME OUT ERROR (" +
          problem +
          ")\n"
          "kvtctl: COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped\n");
}

// With a context, what the link talks to stands in the parentheses and the port's problem after
// them.
TEST_F(StreamLinkReporterTest, AContextNamesWhatTheLinkTalksTo) {
  StartHeadless({.com2 = "/nonexistent/ttyUSB9"});
  EXPECT_FALSE(pc::SerialPortConnected(1));
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  {
    StreamLinkReporter reporter("kvtctl", stream, "node 3 on /nonexistent/ttyUSB9");
    reporter.Failed("TIME OUT ERROR", 1);
    reporter.Failed("CRC ERROR", 0);
  }
  std::fclose(stream);
  const std::string written(text, size);
  free(text);
  EXPECT_EQ(written,
            "kvtctl: TIME OUT ERROR (node 3 on /nonexistent/ttyUSB9): " + pc::SerialPortProblem(1) +
                "\n"
                "kvtctl: CRC ERROR (node 3 on /nonexistent/ttyUSB9)\n");
}

// A port named with control characters: its context and its problem stay on one line.
TEST_F(StreamLinkReporterTest, APathWithControlCharactersStaysOnOneLine) {
  StartHeadless({.com2 = "/nonexistent/tty\nUSB\0339"});
  EXPECT_FALSE(pc::SerialPortConnected(1));
  ASSERT_NE(pc::SerialPortProblem(1).find("tty\nUSB"), std::string::npos);
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  {
    StreamLinkReporter reporter("kvtctl", stream, "node 3 on /nonexistent/tty\nUSB\0339");
    reporter.Failed("TIME OUT ERROR", 1);
  }
  std::fclose(stream);
  const std::string written(text, size);
  free(text);
  EXPECT_EQ(written.rfind("kvtctl: TIME OUT ERROR (node 3 on /nonexistent/tty\\nUSB\\x1b9): "
                          "COM2: cannot open /nonexistent/tty\\nUSB\\x1b9: ",
                          0),
            0u)
      << written;
  EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
  EXPECT_EQ(written.find('\033'), std::string::npos) << written;
}

// The link behind a stream reporter: the line comes at once, with no tone and no wait.
TEST_F(LinkReporterTest, AStreamReporterNeitherSoundsNorWaits) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  StreamLinkReporter lines("kvtctl", stream);
  KvtLink().reporter = &lines;
  const uint32_t tones = pc::TonesSounded();
  const uint64_t start = pc::NowMs();
  EXPECT_EQ(ReportLinkError(LINK_TIMEOUT), LINK_TIMEOUT);
  EXPECT_EQ(pc::NowMs(), start);
  EXPECT_EQ(pc::TonesSounded(), tones);
  std::fclose(stream);
  EXPECT_EQ(std::string(text, size), "kvtctl: TIME OUT ERROR\n");
  free(text);
  KvtLink().reporter = &reporter;
}

}  // namespace
