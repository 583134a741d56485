// Two link sessions in one process, one on each port: each keeps its node, its limits, its
// checks, its trace, its reporter and what its last transaction found, whatever the other does.
#include "link/link_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/block_transfers.h"
#include "link/block_transfers_test_support.h"
#include "link/serial_driver.h"
#include "model/device_image.h"

namespace {

using namespace link_test;

// What a session's reporter was told: "port: text" for each failure.
class RecordingReporter final : public LinkReporter {
 public:
  void Failed(const char* text, int port) override {
    failures.push_back(std::to_string(port) + ": " + text);
  }
  void Note(const std::string& text) override { notes.push_back(text); }
  std::vector<std::string> failures;
  std::vector<std::string> notes;
};

// A trace into memory.
class MemoryTrace {
 public:
  explicit MemoryTrace(FrameTrace& trace) : trace_(trace) {
    stream_ = open_memstream(&text_, &size_);
    trace_.Start(stream_);
  }
  ~MemoryTrace() {
    trace_.Stop();
    std::fclose(stream_);
    free(text_);
  }
  MemoryTrace(const MemoryTrace&) = delete;
  MemoryTrace& operator=(const MemoryTrace&) = delete;
  // The lines so far without their time stamps.
  std::vector<std::string> Lines() {
    std::fflush(stream_);
    std::vector<std::string> lines;
    size_t start = 0;
    const std::string text(text_, size_);
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start + 24, end - start - 24));
    }
    return lines;
  }

 private:
  FrameTrace& trace_;
  std::FILE* stream_ = nullptr;
  char* text_ = nullptr;
  size_t size_ = 0;
};

class LinkSessionTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ResetDeviceImage();
    DeviceImage.system.setNodeAddress(3);
    peer1 = pc::AttachScriptedSerialPeer(0);
    peer2 = pc::AttachScriptedSerialPeer(1);
    ASSERT_NE(peer1, nullptr);
    ASSERT_NE(peer2, nullptr);
    // kvtctl's kind on COM1: node 5, a short gap, one attempt, strict checks.
    strict.rules = {5, true};
    strict.SetLimits({200, 1});
    strict.reporter = &strictReports;
    ASSERT_EQ(OpenLink(strict, 0), SERIAL_OK);
    // kvt's kind on COM2: the image's node, the default limits, no address check.
    plain.reporter = &plainReports;
    ASSERT_EQ(OpenLink(plain, 1), SERIAL_OK);
  }
  void TearDown() override {
    CloseLink(strict);
    CloseLink(plain);
    for (int port = 0; port < SERIAL_PORT_COUNT; ++port) {
      gSerialPorts[port] = SerialPortDefaults(port);
    }
    ResetDeviceImage();
    HeadlessTest::TearDown();
  }

  pc::ScriptedSerialPeer* peer1 = nullptr;
  pc::ScriptedSerialPeer* peer2 = nullptr;
  LinkSession strict;
  LinkSession plain;
  RecordingReporter strictReports;
  RecordingReporter plainReports;
};

TEST_F(LinkSessionTest, EachSessionAddressesWaitsTracesAndReportsOnItsOwn) {
  MemoryTrace strictTrace(strict.trace);
  MemoryTrace plainTrace(plain.trace);
  peer2->ReplyAfter(8, {{5, ReadResponse(Bytes(10, 7), 3)}});

  const uint64_t start = pc::NowMs();
  EXPECT_EQ(ReadStatus(strict), LINK_TIMEOUT);  // nobody answers on COM1
  EXPECT_LT(pc::NowMs() - start, 300u) << "one attempt of a 200 ms gap";
  EXPECT_EQ(ReadStatus(plain), LINK_OK);

  EXPECT_EQ(peer1->SentBytes(), ReadRequest(5, 17, 10)) << "the strict session's node, once";
  EXPECT_EQ(peer2->SentBytes(), ReadRequest(3, 17, 10)) << "the image's node";
  EXPECT_EQ(strictReports.failures, std::vector<std::string>{"0: TIME OUT ERROR"});
  EXPECT_TRUE(plainReports.failures.empty());
  EXPECT_EQ(strictTrace.Lines(),
            (std::vector<std::string>{"TX Status, 8 bytes: 05 03 00 11 00 0A 94 4C",
                                      "Status read: TIME OUT, 208 ms"}));
  const std::vector<std::string> plainLines = plainTrace.Lines();
  ASSERT_EQ(plainLines.size(), 3u);
  EXPECT_EQ(plainLines[0], "TX Status, 8 bytes: 03 03 00 11 00 0A 94 2A");
  EXPECT_EQ(plainLines[2].rfind("Status read: OK, ", 0), 0u) << plainLines[2];

  // Neither session's settings reached the other, nor kvt's own session.
  EXPECT_EQ(plain.Limits().idleLimitMs, LINK_IDLE_LIMIT_MS);
  EXPECT_EQ(plain.Limits().attempts, 2);
  EXPECT_EQ(LinkNode(plain), 3);
  EXPECT_EQ(LinkNode(strict), 5);
  EXPECT_EQ(KvtLink().Limits().idleLimitMs, LINK_IDLE_LIMIT_MS);
  EXPECT_EQ(KvtLink().rules.node, 0);
  EXPECT_FALSE(KvtLink().rules.strictResponses);
  EXPECT_FALSE(KvtLink().trace.On());
}

// The same answers on both lines: another node's frame, then a refusal. The strict session skips
// the first and stops at the second; the plain one takes the first and never sees a refusal's
// code.
TEST_F(LinkSessionTest, EachSessionChecksAndKeepsItsLastTransactionsFindings) {
  const Bytes otherNode = ReadResponse(Bytes(10, 9), 9);
  peer1->ReplyAfter(8, {{5, otherNode}});
  peer2->ReplyAfter(8, {{5, otherNode}});
  EXPECT_EQ(ReadStatus(strict), LINK_TIMEOUT);
  EXPECT_EQ(ReadStatus(plain), LINK_OK);
  EXPECT_TRUE(strict.lastFramesSkipped);
  EXPECT_FALSE(plain.lastFramesSkipped);

  const Bytes refusal = WithCrc({5, 0x83, 3});
  peer1->ReplyAfter(16, {{5, refusal}});
  EXPECT_EQ(ReadStatus(strict), LINK_EXCEPTION);
  EXPECT_EQ(strict.lastException, 3);
  EXPECT_EQ(plain.lastException, 0);
  EXPECT_EQ(LinkFailureText(strict, LINK_EXCEPTION),
            "the monitor refused the request: exception 3 (illegal data value)");
  EXPECT_EQ(strictReports.failures.back(),
            "0: the monitor refused the request: exception 3 (illegal data value)");
  EXPECT_TRUE(plainReports.failures.empty());
}

TEST(LinkSessionLimits, StartAsKvtsAndAreKeptInRange) {
  const LinkSession session;
  EXPECT_EQ(session.Limits().idleLimitMs, LINK_IDLE_LIMIT_MS);
  EXPECT_EQ(session.Limits().attempts, 2);
  const LinkSession brief(LinkRules{7, true}, {0, 100});
  EXPECT_EQ(brief.Limits().idleLimitMs, 1);
  EXPECT_EQ(brief.Limits().attempts, LINK_MAX_ATTEMPTS);
  EXPECT_EQ(brief.rules.node, 7);
  EXPECT_TRUE(brief.rules.strictResponses);
}

}  // namespace
