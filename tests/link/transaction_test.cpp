#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hooks/serial_scripted.h"
#include "link/frame_trace.h"
#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "modbus/modbus_protocol.h"
#include "model/block_map.h"
#include "pc/clock.h"
#include "pc/host/serial_hardware.h"
#include "pc/host/serial_host.h"
#include "pc/safe_point.h"
#include "support/crc_frames.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Chunk = pc::ScriptedSerialPeer::Chunk;

using test_frames::WithCrc;

// Block(3, 5) is 5, 18, 31. Because 13 is odd, a value comes back only after 256 bytes, so a lost
// or shifted byte shows up in a comparison; the seed keeps blocks of different tests apart.
Bytes Block(int n, int seed = 0) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(i * 13 + seed));
  return b;
}

// The monitor's answer to a block read: node, 3, the byte count (the low byte of the length),
// the block, the CRC.
Bytes ReadResponse(const Bytes& block, uint8_t functionCode = 3, uint8_t node = 1) {
  // Header and CRC add five bytes to the block, so a 54-byte read is answered with 59 bytes and a
  // 10-byte read with 15.
  Bytes f{node, functionCode, static_cast<uint8_t>(block.size())};
  f.insert(f.end(), block.begin(), block.end());
  return WithCrc(f);
}

// The acknowledgement repeats the register and the length, high byte first, and carries no data,
// so it is 8 bytes however long the write was. A length of 1248 is sent as 04 E0.
Bytes WriteResponse(uint16_t reg, uint16_t length, uint8_t functionCode = 16) {
  return WithCrc({1, functionCode, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                  static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
}

// The first argument is taken by value, so a caller's frame stays as it was and can serve again as
// a clean answer.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TransactionTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    peer = pc::AttachScriptedSerialPeer(0);
    ASSERT_NE(peer, nullptr);
    SerialSetBuffer(0, 1600, 1550, 100);
    SerialSetFlowControl(0, SERIAL_FLOW_NONE);
    uint16_t status = 99;
    SerialOpen(0, 19200, 0, 1, 8, status);
    ASSERT_EQ(status, SERIAL_OK);
  }
  void TearDown() override {
    session.trace.Stop();
    SerialClose(0);
    gSerialPorts[0] = SerialPortDefaults(0);
    HeadlessTest::TearDown();
  }

  // Answers the n-th request (1, 2, …) of requestSize bytes with the chunks.
  void Answer(int n, size_t requestSize, std::vector<Chunk> chunks) {
    // The trigger is the total of bytes sent, so Answer(2, 8, ...) fires at byte 16. This holds
    // only while the requests before it have the same size. The time in a chunk is in milliseconds
    // from that trigger, not from the chunk before.
    peer->ReplyAfter(n * requestSize, std::move(chunks));
  }

  pc::ScriptedSerialPeer* peer = nullptr;
  LinkSession session;  // on COM1, with kvt's rules and limits until a test sets others
};

TEST_F(TransactionTest, ReadOfTheSystemParametersSendsTheEightByteRequest) {
  const Bytes block = Block(54);
  Answer(1, 8, {{20, ReadResponse(block)}});
  Bytes data(54, 0);
  EXPECT_EQ(Transact(session, 1, 3, 16, data.data(), 54), LINK_OK);
  EXPECT_EQ(peer->SentBytes(), (Bytes{0x01, 0x03, 0x00, 0x10, 0x00, 0x36, 0xC4, 0x19}));
  EXPECT_EQ(data, block);
}

TEST_F(TransactionTest, WriteOfTheStatusBlockSendsNineteenBytes) {
  const Bytes block = Block(10, 5);
  Answer(1, 19, {{20, WriteResponse(24, 10)}});
  Bytes data = block;
  EXPECT_EQ(Transact(session, 1, 16, 24, data.data(), 10), LINK_OK);
  const Bytes sent = peer->SentBytes();
  ASSERT_EQ(sent.size(), 19u);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 7), (Bytes{0x01, 0x10, 0x00, 0x18, 0x00, 0x0A, 0}));
  EXPECT_EQ(Bytes(sent.begin() + 7, sent.begin() + 17), block);
  EXPECT_EQ(sent, WithCrc(Bytes(sent.begin(), sent.begin() + 17)));
  EXPECT_EQ(data, block) << "a write never changes the block";
}

TEST_F(TransactionTest, LongestFramesBothWays) {
  const Bytes trend = Block(1502, 3);
  Answer(1, 8, {{5, ReadResponse(trend)}});  // byte count 1502 & 0xFF: not looked at
  Bytes data(1502, 0);
  EXPECT_EQ(Transact(session, 1, 3, 63, data.data(), 1502), LINK_OK);
  EXPECT_EQ(data, trend);

  peer->ClearSent();
  Bytes zones = Block(1248, 9);
  Answer(1, 1257, {{5, WriteResponse(18, 1248)}});
  EXPECT_EQ(Transact(session, 1, 16, 18, zones.data(), 1248), LINK_OK);
  EXPECT_EQ(peer->SentBytes().size(), 1257u);
}

// A 54-byte read of register 16 against first and second answers of every kind.
TEST_F(TransactionTest, ResponsesOfEveryKind) {
  const Bytes good = ReadResponse(Block(54));
  Bytes badCrc = good;
  badCrc[10] ^= 0x40;
  const Bytes wrongFunction = ReadResponse(Block(54), 4);
  const Bytes exception = WithCrc({1, 0x83, 0x02});
  const Bytes truncated(good.begin(), good.begin() + 30);
  struct Case {
    const char* name;
    Bytes first, second;
    LinkResult expected;
    size_t requests;
  };
  const Case cases[] = {
      {"good", good, {}, LINK_OK, 1},
      {"wrong function code twice", wrongFunction, wrongFunction, LINK_RESPONSE_ERROR, 2},
      {"bad CRC twice", badCrc, badCrc, LINK_CRC_ERROR, 2},
      {"bad CRC, then good", badCrc, good, LINK_OK, 2},
      {"wrong function code, then bad CRC", wrongFunction, badCrc, LINK_CRC_ERROR, 2},
      {"exception responses", exception, exception, LINK_TIMEOUT, 2},
      {"truncated, then nothing", truncated, {}, LINK_TIMEOUT, 2},
      {"noise before the answer, then good", Concat({0xFF, 0x00, 0x55}, good), good, LINK_OK, 2},
      {"another node's address", ReadResponse(Block(54), 3, 7), {}, LINK_OK, 1},
      {"extra bytes after the answer", Concat(good, {0x01, 0x02, 0x03}), {}, LINK_OK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer = pc::AttachScriptedSerialPeer(0);
    if (!c.first.empty()) Answer(1, 8, {{15, c.first}});
    if (!c.second.empty()) Answer(2, 8, {{15, c.second}});
    Bytes data(54, 0xCC);
    EXPECT_EQ(Transact(session, 1, 3, 16, data.data(), 54), c.expected);
    EXPECT_EQ(peer->SentBytes().size(), 8 * c.requests);
    if (c.expected == LINK_OK) {
      EXPECT_EQ(data, Block(54));
    } else {
      EXPECT_EQ(data, Bytes(54, 0xCC)) << "the caller's block is untouched";
    }
  }
}

// The same read under kvtctl's strict rules: only the answer of the node asked to the function
// asked is taken, whatever came before it; an exception response ends the transaction at once.
TEST_F(TransactionTest, StrictRulesTakeOnlyTheAnswerOfTheNodeAskedAndStopAtARefusal) {
  session.rules = {0, true};
  const Bytes good = ReadResponse(Block(54));
  Bytes badCrc = good;
  badCrc[10] ^= 0x40;
  const Bytes otherNode = ReadResponse(Block(54, 7), 3, 7);
  // A late answer of node 1 to an earlier status read: the same node, another length.
  const Bytes lateStatus = ReadResponse(Block(10, 3));
  const Bytes otherFunction = ReadResponse(Block(54, 5), 4);
  const Bytes exception = WithCrc({1, 0x83, 0x02});
  const Bytes otherNodesException = WithCrc({7, 0x83, 0x02});
  const Bytes otherNodesWrite = WithCrc({2, 16, 0, 24, 0, 10});
  struct Case {
    const char* name;
    Bytes first, second;
    LinkResult expected;
    size_t requests;
    uint8_t exceptionCode;
    bool skipped;  // a frame that is not the response came
  };
  const Case cases[] = {
      {"good", good, {}, LINK_OK, 1, 0, false},
      {"another node's answer, then the node's", Concat(otherNode, good), {}, LINK_OK, 1, 0,
       true},
      {"another node's answer alone", otherNode, otherNode, LINK_TIMEOUT, 2, 0, true},
      {"another function's, then the answer", Concat(otherFunction, good), {}, LINK_OK, 1, 0,
       true},
      {"another function's alone", otherFunction, otherFunction, LINK_RESPONSE_ERROR, 2, 0,
       true},
      {"another node's other function alone", ReadResponse(Block(54), 4, 7), {}, LINK_TIMEOUT,
       2, 0, true},
      {"another node's exception and write answer, then the answer",
       Concat(Concat(otherNodesException, otherNodesWrite), good), {}, LINK_OK, 1, 0, true},
      {"an exception response", exception, good, LINK_EXCEPTION, 1, 2, false},
      {"another node's answer, then an exception", Concat(otherNode, exception), good,
       LINK_EXCEPTION, 1, 2, true},
      {"an exception with a bad CRC is tried again", Concat(Bytes{1, 0x83, 2}, {0, 0}), good,
       LINK_OK, 2, 0, false},
      {"bad CRC, then good", badCrc, good, LINK_OK, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer = pc::AttachScriptedSerialPeer(0);
    Answer(1, 8, {{15, c.first}});
    if (!c.second.empty()) Answer(2, 8, {{15, c.second}});
    Bytes data(54, 0xCC);
    const uint64_t start = pc::NowMs();
    EXPECT_EQ(Transact(session, 1, 3, 16, data.data(), 54), c.expected);
    EXPECT_EQ(peer->SentBytes().size(), 8 * c.requests);
    EXPECT_EQ(session.lastException, c.exceptionCode);
    EXPECT_EQ(session.lastFramesSkipped, c.skipped);
    if (c.expected == LINK_OK) {
      EXPECT_EQ(data, Block(54));
    } else {
      EXPECT_EQ(data, Bytes(54, 0xCC)) << "the caller's block is untouched";
    }
    if (c.expected == LINK_EXCEPTION) {
      EXPECT_LE(pc::NowMs() - start, 50u) << "a refusal ends the transaction at once";
    }
  }
}

// A write refused under strict rules: the exception of function 16 (0x90).
TEST_F(TransactionTest, StrictRulesEndAWriteAtItsExceptionResponse) {
  session.rules = {0, true};
  Bytes block = Block(10);
  Answer(1, 19, {{10, WithCrc({1, 0x90, 0x03})}});
  EXPECT_EQ(Transact(session, 1, 16, 24, block.data(), 10), LINK_EXCEPTION);
  EXPECT_EQ(session.lastException, 3);
  EXPECT_EQ(peer->SentBytes().size(), 19u);
  // Under kvt's rules the same answer is too short for the response: a time-out after a retry.
  session.rules = {};
  peer = pc::AttachScriptedSerialPeer(0);
  Answer(1, 19, {{10, WithCrc({1, 0x90, 0x03})}});
  Answer(2, 19, {{10, WithCrc({1, 0x90, 0x03})}});
  EXPECT_EQ(Transact(session, 1, 16, 24, block.data(), 10), LINK_TIMEOUT);
  EXPECT_EQ(session.lastException, 0);
  EXPECT_EQ(peer->SentBytes().size(), 38u);
}

// What a strict transaction skipped is in the trace, a line of its own before the answer.
TEST_F(TransactionTest, StrictRulesTellTheSkippedFrameInTheTrace) {
  session.rules = {0, true};
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  session.trace.Start(stream);
  const Bytes otherNode = WithCrc({2, 3, 2, 0xAB, 0xCD});
  Answer(1, 8, {{15, Concat(otherNode, ReadResponse(Block(2)))}});
  Bytes data(2, 0);
  EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 2), LINK_OK);
  session.trace.Stop();
  std::fclose(stream);
  const std::string trace(text, size);
  std::free(text);
  const size_t skip = trace.find(" SKIP Status, 7 bytes: 02 03 02 AB CD ");
  const size_t rx = trace.find(" RX Status, 7 bytes: 01 03 02 00 0D ");
  EXPECT_NE(skip, std::string::npos) << trace;
  EXPECT_NE(rx, std::string::npos) << trace;
  EXPECT_LT(skip, rx) << trace;
  EXPECT_NE(trace.find("Status read: OK,"), std::string::npos) << trace;
}

// Bytes without a frame's end (noise, a cut-off frame) end where the line pauses; the answer
// after the pause is taken.
TEST_F(TransactionTest, StrictRulesSkipNoiseUpToAPause) {
  session.rules = {0, true};
  Answer(1, 8, {{15, {0x42, 0x17, 0x00, 0x99}}, {80, ReadResponse(Block(10))}});
  Bytes data(10, 0);
  EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 10), LINK_OK);
  EXPECT_EQ(data, Block(10));
  EXPECT_EQ(peer->SentBytes().size(), 8u);
}

// The wait before the next request drops what still comes and returns once the line has been
// quiet for the time asked; a line that never pauses is given up.
TEST_F(TransactionTest, WaitForQuietLineDropsLateBytes) {
  peer->ArriveAt(pc::NowMs() + 50, ReadResponse(Block(10)));
  uint64_t start = pc::NowMs();
  EXPECT_TRUE(WaitForQuietLine(session, 200));
  EXPECT_GE(pc::NowMs() - start, 250u);
  EXPECT_LE(pc::NowMs() - start, 260u);
  uint8_t byte = 0;
  uint16_t status = SERIAL_OK;
  SerialReadByte(0, byte, status);
  EXPECT_NE(status, SERIAL_OK) << "nothing of the late answer is left";

  for (uint64_t at = 10; at < 5000; at += 10) peer->ArriveAt(pc::NowMs() + at, {0x55});
  start = pc::NowMs();
  EXPECT_TRUE(WaitForQuietLine(session, 100));
  EXPECT_LE(pc::NowMs() - start, 1010u);

  // A quiet line costs the time asked and drops nothing.
  peer = pc::AttachScriptedSerialPeer(0);
  SerialFlush(0);
  start = pc::NowMs();
  EXPECT_FALSE(WaitForQuietLine(session, 100));
  EXPECT_LE(pc::NowMs() - start, 101u);
}

TEST_F(TransactionTest, AWriteAnsweredWithAnotherFunctionCodeIsAResponseError) {
  Bytes block = Block(78);
  const Bytes answer = WriteResponse(0x1201, 78, 3);
  Answer(1, 87, {{10, answer}});
  Answer(2, 87, {{10, answer}});
  EXPECT_EQ(Transact(session, 1, 16, 0x1201, block.data(), 78), LINK_RESPONSE_ERROR);
  EXPECT_EQ(block, Block(78));
}

TEST_F(TransactionTest, ExtraBytesAreThrownAwayByTheNextTransaction) {
  const Bytes good = ReadResponse(Block(10));
  Answer(1, 8, {{10, Concat(good, {0x99, 0x98})}});
  Answer(2, 8, {{10, good}});
  Bytes data(10, 0);
  EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 10), LINK_OK);
  pc::Delay(50);
  std::fill(data.begin(), data.end(), 0);
  EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 10), LINK_OK);
  EXPECT_EQ(data, Block(10));
}

TEST_F(TransactionTest, TheIdleLimitIsPerGap) {
  const Bytes good = ReadResponse(Block(54));
  const Bytes a(good.begin(), good.begin() + 20), b(good.begin() + 20, good.begin() + 40),
      c(good.begin() + 40, good.end());

  // 9 s gaps: never cut short, one request.
  Answer(1, 8, {{100, a}, {9100, b}, {18100, c}});
  uint64_t start = pc::NowMs();
  Bytes data(54, 0);
  EXPECT_EQ(Transact(session, 1, 3, 16, data.data(), 54), LINK_OK);
  EXPECT_EQ(peer->SentBytes().size(), 8u);
  EXPECT_GE(pc::NowMs() - start, 18100u);
  EXPECT_EQ(data, Block(54));

  // A gap of 10 s ends the attempt; the retry gets the answer.
  peer = pc::AttachScriptedSerialPeer(0);
  Answer(1, 8, {{100, a}, {10101, b}});
  Answer(2, 8, {{30, good}});
  std::fill(data.begin(), data.end(), 0);
  EXPECT_EQ(Transact(session, 1, 3, 16, data.data(), 54), LINK_OK);
  EXPECT_EQ(peer->SentBytes().size(), 16u);
  EXPECT_EQ(data, Block(54));
}

// Counts the safe points at which the machine looked at the line after a moment: each is a
// wake-up of the program while it waits.
class WakeCounter final : public pc::SafePointClient {
 public:
  explicit WakeCounter(uint64_t fromMs) : fromMs_(fromMs) { pc::AddSafePointClient(this); }
  ~WakeCounter() override { pc::RemoveSafePointClient(this); }
  bool Service(uint64_t nowMs) override {
    if (nowMs >= fromMs_) ++wakes;
    return false;
  }
  int wakes = 0;

 private:
  uint64_t fromMs_;
};

TEST_F(TransactionTest, AResponseAtTheLinesPaceIsTakenInAFewWakeUpsAndAtOnceWhenWhole) {
  struct Case {
    const char* name;
    int length;
    uint64_t turnaroundMs;
    uint64_t byteUs;  // the pace of the response's bytes
    int idleLimitMs = LINK_IDLE_LIMIT_MS;
  } cases[] = {
      {"54 bytes at 19200 baud", 54, 2, 521},
      {"250 bytes at 19200 baud", 250, 2, 521},
      {"a node slow to begin", 54, 300, 521},
      {"a response slower than the line", 54, 2, 3000},
      // The sleep through the bytes on their way is no gap: a response longer on the wire than
      // the gap's limit still comes whole.
      {"250 bytes at 19200 baud with a 100 ms gap limit", 250, 2, 521, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransactionLimits limits;
    limits.idleLimitMs = c.idleLimitMs;
    session.SetLimits(limits);
    peer = pc::AttachScriptedSerialPeer(0);
    const Bytes response = ReadResponse(Block(c.length));
    std::vector<Chunk> chunks;
    for (size_t i = 0; i < response.size(); ++i) {
      chunks.push_back({c.turnaroundMs + i * c.byteUs / 1000, {response[i]}});
    }
    const uint64_t lastByteMs = chunks.back().delayMs;
    peer->ReplyAfter(8, std::move(chunks));
    const uint64_t start = pc::NowMs();
    WakeCounter counter(start + 8);  // after the request's eight bytes have gone
    Bytes data(static_cast<size_t>(c.length), 0);
    EXPECT_EQ(Transact(session, 1, 3, 16, data.data(), c.length), LINK_OK);
    EXPECT_EQ(data, Block(c.length));
    const uint64_t requestEnd = peer->SentLog().back().atMs;
    EXPECT_LE(pc::NowMs(), requestEnd + lastByteMs + 2) << "the whole response waited";
    // The first byte, the rest at the line's pace, the last few as they come: a few wake-ups,
    // not one per byte or per millisecond (a response slower than the line: fewer than one per
    // byte).
    const uint64_t responseMs = lastByteMs - c.turnaroundMs;
    const uint64_t allowed = c.byteUs > 1000 ? response.size() - 1 : 10;
    EXPECT_LE(static_cast<uint64_t>(counter.wakes), allowed) << "over " << responseMs << " ms";
  }
}

TEST_F(TransactionTest, NoMonitorTimesOutAfterTwoSilencesAndThePause) {
  pc::ConnectSerialBackend(0, pc::MakeNullSerialBackend());
  Bytes data(10, 0xCC);
  const uint64_t start = pc::NowMs();
  EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 10), LINK_TIMEOUT);
  const uint64_t elapsed = pc::NowMs() - start;
  EXPECT_GE(elapsed, 20250u);
  EXPECT_LE(elapsed, 20300u);
  EXPECT_EQ(data, Bytes(10, 0xCC));
}

TEST_F(TransactionTest, ASilentNodesWaitWakesAFewTimesAndEndsAtTheSameMoment) {
  pc::ConnectSerialBackend(0, pc::MakeNullSerialBackend());
  const uint64_t start = pc::NowMs();
  WakeCounter counter(start);
  Bytes data(10, 0xCC);
  EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 10), LINK_TIMEOUT);
  // Two silences of the idle limit and the pause between them.
  EXPECT_GE(pc::NowMs() - start, 2u * LINK_IDLE_LIMIT_MS + LINK_RETRY_PAUSE_MS);
  EXPECT_LE(pc::NowMs() - start, 2u * LINK_IDLE_LIMIT_MS + LINK_RETRY_PAUSE_MS + 20);
  EXPECT_LE(counter.wakes, 100) << "the 20 s wait wakes more than 100 times";
}

TEST_F(TransactionTest, AClosedPortTimesOutWithoutSending) {
  SerialClose(0);
  Bytes data(10, 0);
  EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 10), LINK_TIMEOUT);
  EXPECT_TRUE(peer->SentBytes().empty());
}

TEST_F(TransactionTest, RequestsTheLinkDoesNotMakeAreRefusedAtOnce) {
  Bytes data(MODBUS_MAX_BLOCK_LENGTH + 1, 0);
  struct Case {
    const char* name;
    int port;
    uint8_t functionCode;
    uint8_t* data;
    int length;
  };
  const Case cases[] = {
      {"function code 4", 0, 4, data.data(), 10},
      {"function code 0", 0, 0, data.data(), 10},
      {"read longer than the buffers", 0, 3, data.data(), MODBUS_MAX_BLOCK_LENGTH + 1},
      {"write longer than the buffers", 0, 16, data.data(), 30000},
      {"negative length", 0, 16, data.data(), -1},
      {"no block", 0, 3, nullptr, 10},
      {"port 2", 2, 3, data.data(), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t start = pc::NowMs();
    session.port = c.port;
    EXPECT_EQ(Transact(session, 1, c.functionCode, 16, c.data, c.length), LINK_FUNCTION_ERROR);
    EXPECT_EQ(pc::NowMs(), start);
  }
  EXPECT_TRUE(peer->SentBytes().empty());
  EXPECT_EQ(data, Bytes(MODBUS_MAX_BLOCK_LENGTH + 1, 0));
}

TEST_F(TransactionTest, LimitsStartAsTheDefaultsAndAreKeptInRange) {
  EXPECT_EQ(session.Limits().idleLimitMs, LINK_IDLE_LIMIT_MS);
  EXPECT_EQ(session.Limits().attempts, 2);
  struct Case {
    TransactionLimits asked;
    int idleLimitMs, attempts;
  };
  const Case cases[] = {
      {{200, 1}, 200, 1},
      {{0, 0}, 1, 1},
      {{-5, -1}, 1, 1},
      {{50, 100}, 50, LINK_MAX_ATTEMPTS},
  };
  for (const Case& c : cases) {
    session.SetLimits(c.asked);
    EXPECT_EQ(session.Limits().idleLimitMs, c.idleLimitMs);
    EXPECT_EQ(session.Limits().attempts, c.attempts);
  }
}

// A 10-byte read of the status block under each set of limits, against a node that answers
// after a given time or never.
TEST_F(TransactionTest, TheLimitsSetTheGapAndTheAttempts) {
  const Bytes good = ReadResponse(Block(10));
  struct Case {
    const char* name;
    TransactionLimits limits;
    int answerAfterMs;  // after the first request; -1 never
    LinkResult expected;
    size_t requests;
    uint64_t endAfterLastRequestMs;  // from the last request's last byte to the result
  };
  const Case cases[] = {
      {"silent, defaults: a retry after 250 ms", {}, -1, LINK_TIMEOUT, 2, LINK_IDLE_LIMIT_MS},
      {"silent, 200 ms, one attempt", {200, 1}, -1, LINK_TIMEOUT, 1, 200},
      {"silent, 200 ms, two attempts", {200, 2}, -1, LINK_TIMEOUT, 2, 200},
      {"silent, 50 ms, three attempts", {50, 3}, -1, LINK_TIMEOUT, 3, 50},
      {"an answer within the short gap", {200, 1}, 150, LINK_OK, 1, 0},
      {"an answer after the short gap", {200, 1}, 260, LINK_TIMEOUT, 1, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session.SetLimits(c.limits);
    peer = pc::AttachScriptedSerialPeer(0);
    if (c.answerAfterMs >= 0) Answer(1, 8, {{static_cast<uint64_t>(c.answerAfterMs), good}});
    Bytes data(10, 0xCC);
    const uint64_t start = pc::NowMs();
    EXPECT_EQ(Transact(session, 1, 3, 17, data.data(), 10), c.expected);
    const uint64_t end = pc::NowMs();
    const auto& sent = peer->SentLog();
    ASSERT_EQ(sent.size(), 8 * c.requests);
    for (size_t i = 1; i < c.requests; ++i) {
      const uint64_t previousEnd = sent[8 * i - 1].atMs;
      EXPECT_GE(sent[8 * i].atMs, previousEnd + c.limits.idleLimitMs + LINK_RETRY_PAUSE_MS);
      EXPECT_LE(sent[8 * i].atMs, previousEnd + c.limits.idleLimitMs + LINK_RETRY_PAUSE_MS + 3);
    }
    if (c.expected == LINK_OK) {
      EXPECT_EQ(data, Block(10));
      EXPECT_LE(end - start, static_cast<uint64_t>(c.answerAfterMs) + 20);
    } else {
      EXPECT_GE(end, sent.back().atMs + c.endAfterLastRequestMs);
      EXPECT_LE(end, sent.back().atMs + c.endAfterLastRequestMs + 2);
    }
  }
}

}  // namespace
