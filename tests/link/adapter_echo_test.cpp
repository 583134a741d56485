// A 2-wire RS-485 adapter hands every byte the program sends back to its own receiver: the link
// skips that echo by itself, says so once on the bottom row, and tells a response that merely
// begins like its request from the echo.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/block_transfers_test_support.h"
#include "link/modbus_transaction.h"
#include "model/block_map.h"
#include "model/digit_stamp.h"
#include "pc/serial_backend.h"
#include "pc/serial_ports.h"
#include "screens/setup_sequences.h"
#include "sim/monitor.h"
#include "sim/sim_backend.h"
#include "tui/screen/text_output.h"

namespace {

using namespace link_test;

const char kEchoNotice[] =
    "COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped";

std::string Trimmed(std::string row) { return row.erase(row.find_last_not_of(' ') + 1); }

class EchoTest : public LinkTest {
 protected:
  // The request echoed after 1 ms, then the chunks.
  void EchoThen(const Bytes& request, size_t writtenTotal, std::vector<Chunk> after) {
    after.insert(after.begin(), Chunk{1, request});
    peer->ReplyAfter(writtenTotal, std::move(after));
  }
};

TEST_F(EchoTest, TheEchoIsSkippedAndTheResponseReadAfterIt) {
  const Bytes block = Pattern(54, 1);
  const Bytes zones = Pattern(1248, 2);
  struct Case {
    const char* name;
    uint8_t function;
    uint16_t reg;
    Bytes data;  // read: what the monitor sends; write: what is written
    Bytes request, response;
  };
  const Case cases[] = {
      {"read", 3, 16, block, ReadRequest(1, 16, 54), ReadResponse(block)},
      {"write", 16, 16, block, WriteRequest(1, 16, block.data(), 54), WriteResponse(16, 54)},
      {"longest write", 16, 18, zones, WriteRequest(1, 18, zones.data(), 1248),
       WriteResponse(18, 1248)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer = pc::AttachScriptedSerialPeer(0);
    EchoThen(c.request, c.request.size(), {{20, c.response}});
    Bytes data = c.function == 3 ? Bytes(c.data.size(), 0xCC) : c.data;
    EXPECT_EQ(Transact(KvtLink(), 1, c.function, c.reg, data.data(), static_cast<int>(data.size())),
              LINK_OK);
    EXPECT_EQ(peer->SentBytes(), c.request) << "one request: no retry";
    EXPECT_EQ(data, c.data);
    EXPECT_TRUE(KvtLink().lastEchoSkipped);
  }
  // Without an echo nothing is skipped.
  peer = pc::AttachScriptedSerialPeer(0);
  AnswerAt(8, ReadResponse(block), 20);
  Bytes data(54, 0);
  EXPECT_EQ(Transact(KvtLink(), 1, 3, 16, data.data(), 54), LINK_OK);
  EXPECT_FALSE(KvtLink().lastEchoSkipped);
}

// A response is compared with the whole request: one that begins with its first bytes, however
// many, is the response.
TEST_F(EchoTest, AResponseThatBeginsLikeTheRequestIsTheResponse) {
  // A read answered with the request's first k bytes (the byte count is not looked at, the
  // block may hold anything), then other bytes.
  const Bytes request = ReadRequest(1, 17, 10);
  for (size_t k = 2; k < request.size(); ++k) {
    SCOPED_TRACE(k);
    Bytes block = Pattern(10, static_cast<int>(k));
    Bytes body{request[0], request[1], request[2]};
    for (size_t i = 3; i < k; ++i) block[i - 3] = request[i];
    if (k >= 3) block[k - 3] = static_cast<uint8_t>(request[k] + 1);
    body.insert(body.end(), block.begin(), block.end());
    const Bytes response = WithCrc(body);
    ASSERT_EQ(Bytes(response.begin(), response.begin() + static_cast<long>(k)),
              Bytes(request.begin(), request.begin() + static_cast<long>(k)));
    peer = pc::AttachScriptedSerialPeer(0);
    AnswerAt(8, response, 15);
    Bytes data(10, 0xCC);
    const uint64_t start = pc::NowMs();
    EXPECT_EQ(Transact(KvtLink(), 1, 3, 17, data.data(), 10), LINK_OK);
    EXPECT_LT(pc::NowMs() - start, 100u);
    EXPECT_EQ(data, block);
    EXPECT_EQ(peer->SentBytes().size(), 8u);
    EXPECT_FALSE(KvtLink().lastEchoSkipped);
  }

  // A write whose acknowledgement is the request's first eight bytes: the CRC of the header
  // ends in 0 (the byte count) and the block starts with the CRC's high byte.
  uint16_t reg = 0;
  uint16_t crc = 0;
  for (reg = 0x100;; ++reg) {
    const Bytes header = Header(1, 16, reg, 10);
    crc = ModbusCrc16(header.data(), 6);
    if ((crc & 0xFF) == 0) break;
  }
  Bytes block = Pattern(10, 7);
  block[0] = static_cast<uint8_t>(crc >> 8);
  const Bytes write = WriteRequest(1, reg, block.data(), 10);
  const Bytes ack = WriteResponse(reg, 10);
  ASSERT_EQ(ack, Bytes(write.begin(), write.begin() + 8));
  peer = pc::AttachScriptedSerialPeer(0);
  AnswerAt(write.size(), ack, 15);
  const uint64_t start = pc::NowMs();
  EXPECT_EQ(Transact(KvtLink(), 1, 16, reg, block.data(), 10), LINK_OK);
  EXPECT_LT(pc::NowMs() - start, 1000u);
  EXPECT_EQ(peer->SentBytes(), write) << "no retry";
  // Echoed, the same request is skipped whole and its acknowledgement read after it.
  peer = pc::AttachScriptedSerialPeer(0);
  EchoThen(write, write.size(), {{20, ack}});
  EXPECT_EQ(Transact(KvtLink(), 1, 16, reg, block.data(), 10), LINK_OK);
  EXPECT_EQ(peer->SentBytes(), write);
  EXPECT_TRUE(KvtLink().lastEchoSkipped);
}

// The time-out counts from the end of the echo: an echo and then silence is a time-out, and an
// answer that comes within 10 s of the echo's end is taken.
TEST_F(EchoTest, TheTimeOutCountsFromTheEndOfTheEcho) {
  const Bytes block = Pattern(78, 4);
  const Bytes write = WriteRequest(1, 0x1201, block.data(), 78);
  EchoThen(write, write.size(), {});
  EchoThen(write, 2 * write.size(), {});
  Bytes data = block;
  EXPECT_EQ(Transact(KvtLink(), 1, 16, 0x1201, data.data(), 78), LINK_TIMEOUT);
  const std::vector<pc::ScriptedSerialPeer::Sent>& sent = peer->SentLog();
  ASSERT_EQ(sent.size(), 2 * write.size());
  // Each attempt ends 10 s after its echo, which came 1 ms after the request's last byte.
  const uint64_t firstEnd = sent[write.size() - 1].atMs + 1 + LINK_IDLE_LIMIT_MS;
  const uint64_t retry = sent[write.size()].atMs;
  EXPECT_GE(retry, firstEnd + LINK_RETRY_PAUSE_MS);
  EXPECT_LE(retry, firstEnd + LINK_RETRY_PAUSE_MS + 5);
  const uint64_t secondEnd = sent.back().atMs + 1 + LINK_IDLE_LIMIT_MS;
  EXPECT_GE(pc::NowMs(), secondEnd);
  EXPECT_LE(pc::NowMs(), secondEnd + 5);

  // The echo of the longest request trickles back in four pieces over 600 ms; the answer
  // comes 9.9 s after its last piece.
  const Bytes zones = Pattern(1248, 5);
  const Bytes longest = WriteRequest(1, 18, zones.data(), 1248);
  std::vector<Chunk> pieces;
  for (size_t at = 0; at < longest.size(); at += 320) {
    const size_t end = std::min(longest.size(), at + 320);
    pieces.push_back({1 + at / 320 * 200, Bytes(longest.begin() + static_cast<long>(at),
                                                longest.begin() + static_cast<long>(end))});
  }
  pieces.push_back({601 + 9900, WriteResponse(18, 1248)});
  peer = pc::AttachScriptedSerialPeer(0);
  peer->ReplyAfter(longest.size(), pieces);
  data = zones;
  EXPECT_EQ(Transact(KvtLink(), 1, 16, 18, data.data(), 1248), LINK_OK);
  EXPECT_GE(pc::NowMs(), peer->SentLog().back().atMs + 601 + 9900);
  EXPECT_EQ(peer->SentBytes(), longest) << "no retry";
}

// The notice stands on the bottom row from the first echo until a key; later transfers leave
// it, and it is not shown again.
TEST_F(EchoTest, TheBottomRowSaysSoOnce) {
  PutText("the bottom row", 7, 0, LastRow, 0);
  const Bytes request = ReadRequest(1, 17, 10);
  const Bytes answer = ReadResponse(Pattern(10, 3));
  AnswerAt(8, answer);
  EXPECT_EQ(ReadStatus(), LINK_OK);
  EXPECT_EQ(Trimmed(Row(LastRow)), "the bottom row") << "no echo, no notice";

  EchoThen(request, 16, {{20, answer}});
  EXPECT_EQ(ReadStatus(), LINK_OK);
  EXPECT_EQ(Trimmed(Row(LastRow)), kEchoNotice);
  EXPECT_EQ(Attr(LastRow, 0), Attribute(AlertColors));
  EchoThen(request, 24, {{20, answer}});
  EXPECT_EQ(ReadStatus(), LINK_OK);
  AnswerAt(32, answer);
  EXPECT_EQ(ReadStatus(), LINK_OK);
  pc::Delay(5000);
  EXPECT_EQ(Trimmed(Row(LastRow)), kEchoNotice) << "kept over the next transfers";

  pc::headless::TypeText("x");
  pc::SafePoint();
  EXPECT_EQ(Trimmed(Row(LastRow)), "the bottom row");
  EchoThen(request, 40, {{20, answer}});
  EXPECT_EQ(ReadStatus(), LINK_OK);
  EXPECT_TRUE(KvtLink().lastEchoSkipped);
  EXPECT_EQ(Trimmed(Row(LastRow)), "the bottom row") << "told once";
}

// The built-in monitor with --echo: every operation of the block map, the start-up poll, Get
// Setup, Send Setup and a trend read, each in one request.
// The machine's date and time as the Set clock command sends them.
ClockSet MachineClock() {
  const pc::DateTime t = pc::Now();
  ClockSet clock;
  clock.setStamp(MakeDigitStamp({t.year, t.month, t.day, t.hour, t.minute, t.second}));
  return clock;
}

class EchoingMonitorTest : public HeadlessTest {
 protected:
  pc::MachineOptions Options() const override { return {.com1 = "sim"}; }
  void SetUp() override {
    setenv("KVT_SIM_OPTIONS", "--echo", 1);
    pc::SetSimBackendFactory(sim::MakeSimBackend);
    HeadlessTest::SetUp();
    InitVideo();
    SelectColorScheme(0);
    ResetDeviceImage();
    monitor = sim::LastSimMonitor();
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->Options().echo);
    monitor->SetTrace([this](const std::string& line) {
      if (line.find(" RX ") != std::string::npos) requests.push_back(line);
    });
    ASSERT_EQ(OpenLink(0), SERIAL_OK);
  }
  void TearDown() override {
    CloseLink();
    HeadlessTest::TearDown();
    ResetDeviceImage();
    pc::SetSimBackendFactory(nullptr);
    unsetenv("KVT_SIM_OPTIONS");
  }
  // The register of each request the monitor received from the first `after` on.
  std::vector<int> RegistersFrom(size_t after) const {
    std::vector<int> registers;
    for (size_t i = after; i < requests.size(); ++i) {
      const size_t at = requests[i].find(" RX ") + 4;
      registers.push_back(std::stoi(requests[i].substr(at + 6, 2), nullptr, 16) << 8 |
                          std::stoi(requests[i].substr(at + 9, 2), nullptr, 16));
    }
    return registers;
  }

  sim::Monitor* monitor = nullptr;
  std::vector<std::string> requests;  // the monitor's trace lines of the requests it received
};

TEST_F(EchoingMonitorTest, EveryOperationInOneRequest) {
  struct Case {
    const char* name;
    LinkResult (*call)();
    int reg;
  };
  const Case cases[] = {
      {"ReadStatus", [] { return ReadStatus(); }, 17},
      {"ReadSystemParams", [] { return ReadSystemParams(); }, 16},
      {"ReadZones", [] { return ReadZones(); }, 18},
      {"ReadCalTable", [] { return ReadCalTable(); }, 20},
      {"ReadSensorData", [] { return ReadSensorData(); }, 22},
      {"ReadFaultLog", [] { return ReadFaultLog(); }, 25},
      {"ReadAlarmLog", [] { return ReadAlarmLog(); }, 26},
      {"ReadTrendLog", [] { return ReadTrendLog(15); }, 63},
      {"WriteSystemParams", [] { return WriteSystemParams(); }, 16},
      {"WriteZones", [] { return WriteZones(); }, 18},
      {"WriteZone", [] { return WriteZone(3); }, 0x1204},
      {"WriteCalTable", [] { return WriteCalTable(); }, 20},
      {"WriteClock", [] { return WriteClock(MachineClock()); }, 21},
      {"SendZoneHold", [] { return SendZoneHold(); }, 24},
      {"SendReleaseHold", [] { return SendReleaseHold(); }, 23},
      {"SendEnterService", [] { return SendEnterService(); }, 27},
      {"SendReleaseService", [] { return SendReleaseService(); }, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t mark = requests.size();
    EXPECT_EQ(c.call(), LINK_OK);
    EXPECT_TRUE(KvtLink().lastEchoSkipped);
    EXPECT_EQ(RegistersFrom(mark), std::vector<int>{c.reg});
  }
  EXPECT_EQ(DeviceImage.trendLog.bytes[0], monitor->Memory().trendLogs[15].bytes[0]);
}

TEST_F(EchoingMonitorTest, GetSetupAndSendSetupEachBlockOnce) {
  GetSetup();  // the start-up poll
  EXPECT_EQ(RegistersFrom(0), (std::vector<int>{17, 16, 18, 20, 25, 22, 26}));
  EXPECT_EQ(DeviceImage.system.location(), monitor->Memory().system.location());
  EXPECT_EQ(Trimmed(Row(LastRow)), kEchoNotice);

  const size_t mark = requests.size();
  DeviceImage.system.bytes[9] = 'Q';
  SendSetup();
  EXPECT_EQ(RegistersFrom(mark), (std::vector<int>{16, 20, 18}));
  EXPECT_EQ(monitor->Memory().system.bytes[9], 'Q');
  for (size_t i = mark; i < requests.size(); ++i) {
    EXPECT_NE(requests[i].find(" RX 01 10 "), std::string::npos) << requests[i];
  }
}

}  // namespace
