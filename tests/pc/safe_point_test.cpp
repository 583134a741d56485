// Waits at safe points on the virtual clock: Delay runs its full time, WaitForInput ends when a
// UART takes in bytes.
#include "pc/safe_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/serial_scripted.h"
#include "pc/uart.h"
#include "support/test_machine.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

class SafePointWaitTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    peer = pc::AttachScriptedSerialPeer(0);
    ASSERT_NE(peer, nullptr);
  }

  // The bytes the UART holds, read through its registers (each status read is a safe point).
  std::vector<uint8_t> DrainUart() {
    std::vector<uint8_t> got;
    while (pc::InPort(kCom1 + pc::kUartLsr) & pc::kLsrDataReady) {
      got.push_back(pc::InPort(kCom1 + pc::kUartData));
    }
    return got;
  }

  pc::ScriptedSerialPeer* peer = nullptr;
};

TEST_F(SafePointWaitTest, WaitForInputEndsAtTheFirstArrival) {
  struct Case {
    const char* name;
    uint64_t arriveAfterMs;  // 0: no bytes
    uint32_t waitMs;
    uint64_t elapsedMs;
    bool received;
  };
  const Case cases[] = {
      {"bytes within the wait", 30, 500, 30, true},
      {"bytes at the last millisecond", 500, 500, 500, true},
      {"bytes after the wait", 700, 500, 500, false},
      {"no bytes", 0, 250, 250, false},
      {"a one-millisecond poll", 1, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer = pc::AttachScriptedSerialPeer(0);
    const uint64_t start = pc::NowMs();
    if (c.arriveAfterMs > 0) peer->ArriveAt(start + c.arriveAfterMs, {0x01, 0x03, 0x36});
    pc::WaitForInput(c.waitMs);
    EXPECT_EQ(pc::NowMs() - start, c.elapsedMs);
    EXPECT_EQ(DrainUart().size(), c.received ? 3u : 0u);
  }
}

TEST_F(SafePointWaitTest, DelayRunsItsFullTimeWhileBytesArrive) {
  const uint64_t start = pc::NowMs();
  peer->ArriveAt(start + 30, {0x55});
  pc::Delay(500);
  EXPECT_EQ(pc::NowMs() - start, 500u);
  EXPECT_EQ(DrainUart(), std::vector<uint8_t>{0x55});
}

TEST_F(SafePointWaitTest, BytesTakenInBeforeTheWaitDoNotEndIt) {
  const uint64_t start = pc::NowMs();
  peer->ArriveAt(start + 10, {0x55});
  pc::Delay(20);  // the byte now waits in the UART, unread
  pc::WaitForInput(100);
  EXPECT_EQ(pc::NowMs() - start, 120u);
  EXPECT_EQ(DrainUart(), std::vector<uint8_t>{0x55});
}

}  // namespace
