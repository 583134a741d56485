// The frame trace: one line per frame and per transaction, appended to a file, on the machine's
// clock (virtual here, so every time stamp is known).
#include "link/frame_trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/block_transfers_test_support.h"
#include "link/modbus_transaction.h"
#include "model/block_map.h"
#include "pc/host/serial_host.h"
#include "pc/serial_ports.h"

namespace {

using namespace link_test;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A temporary directory with the trace file in it, and the link on a scripted peer.
class FrameTraceTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_NE(mkdtemp(dir_), nullptr);
    path_ = std::string(dir_) + "/trace.txt";
    std::string error;
    ASSERT_TRUE(KvtLink().trace.Start(path_, &error)) << error;
  }
  void TearDown() override {
    KvtLink().trace.Stop();
    unlink(path_.c_str());
    rmdir(dir_);
    LinkTest::TearDown();
  }

  std::vector<std::string> TraceLines() const { return Lines(ReadAll(path_)); }

  // The time stamp of the machine's millisecond atMs.
  static std::string Stamp(uint64_t atMs) {
    pc::DateTime t = pc::Now();
    const int64_t back = static_cast<int64_t>(pc::NowMs()) - static_cast<int64_t>(atMs);
    int64_t ms = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.millisecond - back;
    t.millisecond = static_cast<int>(ms % 1000);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.hour = static_cast<int>(ms / 3600000);
    return TraceTimeText(t);
  }

  // When the peer got the request's last byte (the first request ends at size bytes, …).
  uint64_t SentAt(size_t byteCount) const { return peer->SentLog()[byteCount - 1].atMs; }

  char dir_[32] = "/tmp/kvt-trace-XXXXXX";
  std::string path_;
};

TEST(FrameTraceText, TimeFramesAndOutcomes) {
  EXPECT_EQ(TraceTimeText({2024, 5, 1, 14, 3, 7, 9, 3}), "2024-05-01 14:03:07.009");
  const uint8_t bytes[] = {0x01, 0x03, 0x00, 0x10, 0x00, 0x36, 0xC4, 0x19};
  EXPECT_EQ(TraceFrameText(TraceDirection::TX, "SystemParams", bytes, 8),
            "TX SystemParams, 8 bytes: 01 03 00 10 00 36 C4 19");
  EXPECT_EQ(TraceFrameText(TraceDirection::ADAPTER_ECHO, "Status", bytes, 2),
            "ECHO Status, 2 bytes: 01 03");
  EXPECT_EQ(TraceFrameText(TraceDirection::RX, "TrendLog 3", bytes + 7, 1),
            "RX TrendLog 3, 1 byte: 19");
  const struct {
    std::vector<LinkResult> results;
    uint8_t function;
    uint64_t ms;
    bool echo;
    const char* text;
  } cases[] = {
      {{LINK_OK}, 3, 37, false, "Zones read: OK, 37 ms"},
      {{LINK_OK}, 16, 40, true, "Zones write: OK, 40 ms, echo skipped"},
      {{LINK_CRC_ERROR, LINK_OK}, 3, 312, false, "Zones read: CRC ERROR, retry, OK, 312 ms"},
      {{LINK_TIMEOUT, LINK_TIMEOUT},
       3,
       20262,
       false,
       "Zones read: TIME OUT, retry, TIME OUT, 20262 ms"},
      {{LINK_RESPONSE_ERROR, LINK_CRC_ERROR},
       16,
       600,
       true,
       "Zones write: RESPONSE ERROR, retry, CRC ERROR, 600 ms, echo skipped"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TraceTransactionText("Zones", c.function, c.results.data(),
                                   static_cast<int>(c.results.size()), c.ms, c.echo),
              c.text);
  }
  EXPECT_EQ(TraceNotSentText("Status", 3, "COM1: cannot open /dev/ttyUSB0: Permission denied"),
            "Status read: TIME OUT, not sent: the port is not open (COM1: cannot open "
            "/dev/ttyUSB0: Permission denied)");
}

TEST(FrameTraceText, BlockNamesFromTheBlockMap) {
  const struct {
    BlockOperation operation;
    int zone;
    const char* name;
  } cases[] = {
      {OP_READ_SYSTEM_PARAMS, 0, "SystemParams"},
      {OP_WRITE_SYSTEM_PARAMS, 0, "SystemParams"},
      {OP_READ_STATUS, 0, "Status"},
      {OP_READ_ZONES, 0, "Zones"},
      {OP_WRITE_ZONES, 0, "Zones"},
      {OP_WRITE_ZONE, 0, "Zone 1"},
      {OP_WRITE_ZONE, 15, "Zone 16"},
      {OP_READ_CAL_TABLE, 0, "CalTable"},
      {OP_WRITE_CLOCK, 0, "Clock"},
      {OP_READ_SENSOR_DATA, 0, "SensorData"},
      {OP_SEND_RELEASE_HOLD, 0, "SendReleaseHold"},
      {OP_SEND_ZONE_HOLD, 0, "SendZoneHold"},
      {OP_READ_FAULT_LOG, 0, "FaultLog"},
      {OP_READ_ALARM_LOG, 0, "AlarmLog"},
      {OP_SEND_ENTER_SERVICE, 0, "SendEnterService"},
      {OP_SEND_RELEASE_SERVICE, 0, "SendReleaseService"},
      {OP_READ_TREND_LOG, 2, "TrendLog 3"},
      {OP_READ_TREND_LOG, 15, "TrendLog 16"},
  };
  for (const auto& c : cases) {
    const BlockMapEntry& entry = BLOCK_MAP[c.operation];
    EXPECT_EQ(TraceBlockName(entry.function, BlockRegister(c.operation, c.zone)), c.name);
  }
  EXPECT_EQ(TraceBlockName(3, 0x42), "register 0x0042");
  EXPECT_EQ(TraceBlockName(16, 0x11), "register 0x0011") << "the status block is read only";
}

TEST_F(FrameTraceTest, AReadAnsweredAtOnce) {
  const Bytes block = Pattern(10, 1);
  const Bytes request = ReadRequest(1, 17, 10), response = ReadResponse(block);
  AnswerAt(8, response, 20);
  const uint64_t start = pc::NowMs();
  ASSERT_EQ(ReadStatus(), LINK_OK);
  const uint64_t end = SentAt(8) + 20;
  EXPECT_EQ(
      TraceLines(),
      (std::vector<std::string>{
          Stamp(SentAt(8)) + " " + TraceFrameText(TraceDirection::TX, "Status", request.data(), 8),
          Stamp(end) + " " + TraceFrameText(TraceDirection::RX, "Status", response.data(), 15),
          Stamp(end) + " Status read: OK, " + std::to_string(end - start) + " ms",
      }));
  EXPECT_EQ(TraceLines()[0].substr(23), " TX Status, 8 bytes: 01 03 00 11 00 0A 95 C8");
}

TEST_F(FrameTraceTest, AnEchoAndARetry) {
  Bytes block = Pattern(54, 2);
  block[8] = 1;  // the node address
  const Bytes request = WriteRequest(1, 16, block.data(), 54), ack = WriteResponse(16, 54);
  Bytes badAck = ack;
  badAck[7] ^= 1;
  const size_t size = request.size();
  peer->ReplyAfter(size, {{1, request}, {20, badAck}});
  peer->ReplyAfter(2 * size, {{1, request}, {20, ack}});
  DeviceImage.system = SystemParams{};
  std::memcpy(DeviceImage.system.bytes, block.data(), 54);
  const uint64_t start = pc::NowMs();
  ASSERT_EQ(WriteSystemParams(), LINK_OK);
  const std::string tx =
      TraceFrameText(TraceDirection::TX, "SystemParams", request.data(), static_cast<int>(size));
  const std::string echo =
      TraceFrameText(TraceDirection::ADAPTER_ECHO, "SystemParams", request.data(), static_cast<int>(size));
  const std::vector<std::string> expected = {
      Stamp(SentAt(size)) + " " + tx,
      Stamp(SentAt(size) + 1) + " " + echo,
      Stamp(SentAt(size) + 20) + " " +
          TraceFrameText(TraceDirection::RX, "SystemParams", badAck.data(), 8),
      Stamp(SentAt(2 * size)) + " " + tx,
      Stamp(SentAt(2 * size) + 1) + " " + echo,
      Stamp(SentAt(2 * size) + 20) + " " +
          TraceFrameText(TraceDirection::RX, "SystemParams", ack.data(), 8),
      Stamp(SentAt(2 * size) + 20) + " SystemParams write: CRC ERROR, retry, OK, " +
          std::to_string(SentAt(2 * size) + 20 - start) + " ms, echo skipped",
      // How the line behaves is in the trace too, as told.
      Stamp(SentAt(2 * size) + 20) +
          " COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped",
  };
  EXPECT_EQ(TraceLines(), expected);
}

TEST_F(FrameTraceTest, TimeOutsAndWhatCameOfTheResponse) {
  const Bytes response = ReadResponse(Pattern(10, 3));
  AnswerAt(8, Bytes(response.begin(), response.begin() + 6), 20);  // cut short, then silence
  const uint64_t start = pc::NowMs();
  ASSERT_EQ(ReadStatus(), LINK_TIMEOUT);
  const std::vector<std::string> lines = TraceLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], Stamp(SentAt(8) + 20 + LINK_IDLE_LIMIT_MS) + " " +
                          TraceFrameText(TraceDirection::RX, "Status", response.data(), 6));
  EXPECT_EQ(lines[2].substr(23, 4), " TX ") << "nothing came the second time: no RX line";
  const uint64_t end = SentAt(16) + LINK_IDLE_LIMIT_MS;
  EXPECT_EQ(lines[3], Stamp(end) + " Status read: TIME OUT, retry, TIME OUT, " +
                          std::to_string(end - start) + " ms");
}

TEST_F(FrameTraceTest, APortThatCannotBeOpenedSendsNothing) {
  CloseLink();
  StartHeadless({.com1 = "/nonexistent/ttyUSB9"});
  ASSERT_EQ(OpenLink(0), SERIAL_OK);
  const uint64_t start = pc::NowMs();
  ASSERT_EQ(ReadStatus(), LINK_TIMEOUT);
  const std::vector<std::string> lines = TraceLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Stamp(start) + " Status read: TIME OUT, not sent: the port is not open (" +
                          pc::SerialPortProblem(0) + ")");
  EXPECT_NE(lines[0].find("/nonexistent/ttyUSB9"), std::string::npos);
}

// The file is appended to; one that cannot be opened is refused with the reason; a stream of the
// caller's takes the lines as well; nothing is written while the trace is off.
TEST_F(FrameTraceTest, AppendedToAndRefusedWhenItCannotBeOpened) {
  KvtLink().trace.Stop();
  {
    std::ofstream before(path_);
    before << "an earlier run\n";
  }
  std::string error;
  ASSERT_TRUE(KvtLink().trace.Start(path_, &error));
  AnswerAt(8, ReadResponse(Pattern(10, 1)));
  ASSERT_EQ(ReadStatus(), LINK_OK);
  std::vector<std::string> lines = TraceLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "an earlier run");

  KvtLink().trace.Stop();
  EXPECT_FALSE(KvtLink().trace.On());
  AnswerAt(16, ReadResponse(Pattern(10, 1)));
  ASSERT_EQ(ReadStatus(), LINK_OK);
  EXPECT_EQ(TraceLines().size(), 4u);

  const struct {
    std::string path;
    std::string error;
  } bad[] = {
      {std::string(dir_) + "/missing/trace.txt",
       "cannot open " + std::string(dir_) + "/missing/trace.txt: No such file or directory"},
      {dir_, "cannot open " + std::string(dir_) + ": Is a directory"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(KvtLink().trace.Start(b.path, &error));
    EXPECT_EQ(error, b.error);
    EXPECT_FALSE(KvtLink().trace.On());
  }

  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  KvtLink().trace.Start(stream);
  EXPECT_TRUE(KvtLink().trace.On());
  AnswerAt(24, ReadResponse(Pattern(10, 1)));
  ASSERT_EQ(ReadStatus(), LINK_OK);
  KvtLink().trace.Stop();
  std::rewind(stream);
  char text[256] = {};
  ASSERT_NE(std::fgets(text, sizeof text, stream), nullptr);
  EXPECT_EQ(std::string(text).substr(23), " TX Status, 8 bytes: 01 03 00 11 00 0A 95 C8\n");
  std::fclose(stream);
}

}  // namespace

namespace {

using namespace link_test;

// The trace opens its file as the file services open theirs: another user's link in a sticky
// directory that anybody may write leads nowhere, and the file it points to is left alone.
TEST_F(FrameTraceTest, ALinkPlantedInAStickyDirectoryIsRefused) {
  KvtLink().trace.Stop();
  constexpr uid_t kOther = 65534;
  const std::string victim = std::string(dir_) + "/victim.txt";
  const std::string sticky = std::string(dir_) + "/sticky";
  const std::string link = sticky + "/trace.txt";
  const struct {
    const char* what;
    mode_t mode;
    uid_t linkOwner;
    bool opened;
  } cases[] = {
      {"another user's link in a sticky directory", 01777, kOther, false},
      {"my own link there", 01777, geteuid(), true},
      {"another user's link in a directory that is not sticky", 0777, kOther, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(victim);
      out << "victim\n";
    }
    ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    if (lchown(link.c_str(), c.linkOwner, -1) != 0) {
      unlink(link.c_str());
      rmdir(sticky.c_str());
      GTEST_SKIP() << "cannot give a link to another user";
    }
    chmod(sticky.c_str(), c.mode);
    std::string error;
    EXPECT_EQ(KvtLink().trace.Start(link, &error), c.opened) << error;
    if (!c.opened) {
      EXPECT_EQ(error, "cannot open " + link +
                           ": Permission denied (a link of another user in a directory anybody "
                           "may write)");
    }
    AnswerAt(8 + 8 * static_cast<size_t>(&c - cases), ReadResponse(Pattern(10, 1)));
    ASSERT_EQ(ReadStatus(), LINK_OK);
    KvtLink().trace.Stop();
    EXPECT_EQ(Lines(ReadAll(victim)).size(), c.opened ? 4u : 1u);
    unlink(link.c_str());
    rmdir(sticky.c_str());
  }
  unlink(victim.c_str());
}

// A full disk stops the trace: told once, to the handler and by FrameTraceFailure, and the link
// goes on; the next start forgets it.
std::vector<std::string> gToldFailures;

TEST_F(FrameTraceTest, AWriteErrorStopsTheTraceAndIsToldOnce) {
  KvtLink().trace.Stop();
  gToldFailures.clear();
  KvtLink().trace.SetFailureHandler([](const std::string& text) { gToldFailures.push_back(text); });
  std::string error;
  ASSERT_TRUE(KvtLink().trace.Start("/dev/full", &error)) << error;
  EXPECT_EQ(KvtLink().trace.Failure(), "");
  AnswerAt(8, ReadResponse(Pattern(10, 1)));
  ASSERT_EQ(ReadStatus(), LINK_OK) << "the link goes on";
  EXPECT_FALSE(KvtLink().trace.On());
  AnswerAt(16, ReadResponse(Pattern(10, 1)));
  ASSERT_EQ(ReadStatus(), LINK_OK);
  const std::string text = "trace /dev/full: No space left on device; tracing stopped";
  EXPECT_EQ(KvtLink().trace.Failure(), text);
  EXPECT_EQ(gToldFailures, std::vector<std::string>{text});
  KvtLink().trace.Stop();
  EXPECT_EQ(gToldFailures.size(), 1u) << "stopping a failed trace tells nothing more";

  ASSERT_TRUE(KvtLink().trace.Start(path_, &error)) << error;
  EXPECT_EQ(KvtLink().trace.Failure(), "");
  KvtLink().trace.SetFailureHandler(nullptr);
}

}  // namespace
