// Waits at safe points on the virtual clock: Delay runs its full time, WaitForInput ends when a
// UART takes in bytes; how long an idle poll may sleep, the screen shown before it does, and
// descriptors read only when a poll reported them.
#include "pc/safe_point.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hooks/serial_scripted.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/host/serial_hardware.h"
#include "pc/host/serial_host.h"
#include "pc/host/uart.h"
#include "pc/host/video_hardware.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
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
    while (pc::InPort(kCom1 + pc::UART_LSR) & pc::LSR_DATA_READY) {
      got.push_back(pc::InPort(kCom1 + pc::UART_DATA));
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

uint32_t Ticks() { return pc::PeekDword(pc::BIOS_DATA_SEGMENT, pc::BDA_TIMER_TICKS); }

TEST_F(SafePointWaitTest, ATickPollSleepsUntilTheNextBiosTickAndNoLonger) {
  // Milliseconds of a second, past 09:05:07: on a tick, just after one, just before the next.
  for (int ms : {0, 1, 54, 55, 500, 989, 999}) {
    SCOPED_TRACE(ms);
    pc::SetVirtualDateTime({2003, 11, 28, 9, 5, 7, ms, 5});
    pc::TickSafePoint();
    const int64_t limit = pc::IdleSleepLimitMs();
    ASSERT_GE(limit, 1);
    ASSERT_LE(limit, 55);
    const uint32_t before = Ticks();
    pc::Delay(static_cast<uint32_t>(limit - 1));
    EXPECT_EQ(Ticks(), before) << "the sleep would end before the tick it waits for";
    pc::Delay(1);
    EXPECT_EQ(Ticks(), before + 1) << "the sleep would go past a tick";
  }
}

// The time read as the DOS service gives it (int 21h function 2Ch).
void ReadDosTime() {
  pc::CpuRegisters r;
  r.ax = 0x2C00;
  pc::SoftwareInterrupt(0x21, r);
}

TEST_F(SafePointWaitTest, AnIdlePollSleepsUntilTheNextThingDue) {
  // What the program does before its idle poll: t reads the time, s says the time shown changes
  // 30 s on, k polls the tick count, w begins a clock wait, e tells its end (ending in endMs), a
  // draws; b: bytes fall due in 3 ms; m: 30 005 ms pass, p: 520 ms.
  struct Case {
    const char* name;
    const char* steps;
    int64_t endMs;
    int64_t limit;  // −1: until the next tick
  };
  const Case cases[] = {
      {"nothing due: a minute at most", "", 0, 60000},
      {"bytes due", "b", 0, 3},
      {"a clock shown until 30 s on", "ts", 0, 30000},
      {"bytes due before the clock shown changes", "tsb", 0, 3},
      {"the time read, the program's turn to say what for", "t", 0, 0},
      {"the time read twice before the program said what for", "tts", 0, -1},
      {"the ticks polled", "k", 0, -1},
      {"the ticks polled, then the program drew", "ka", 0, 60000},
      {"the clock shown has just changed", "tsm", 0, 0},
      {"the clock shown changed long ago (it is no longer shown)", "tsmp", 0, 60000},
      {"a clock wait whose end is not known yet", "w", 0, 0},
      {"a clock wait that ends in 200 ms", "wte", 200, 200},
      {"bytes due before the clock wait ends", "wteb", 200, 3},
      {"a clock wait that ended a moment before it was told", "wte", -10, 0},
      {"a clock wait long past its end (the clock was set back)", "wtep", 20, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartHeadless({});
    peer = pc::AttachScriptedSerialPeer(0);
    pc::SetVirtualDateTime({2003, 11, 28, 9, 5, 7, 10, 5});
    pc::SafePoint();
    for (const char* step = c.steps; *step; ++step) {
      const uint32_t msOfDay = pc::MsOfDay(pc::Now());
      const auto later = [&](int64_t ms) {
        return static_cast<uint32_t>((msOfDay + ms + pc::MS_PER_DAY) % pc::MS_PER_DAY);
      };
      switch (*step) {
        case 't': ReadDosTime(); break;
        case 's': pc::TimeShownUntil(later(30000)); break;
        case 'k': pc::TickSafePoint(); break;
        case 'w': pc::BeginClockWait(); break;
        case 'e': pc::ClockWaitUntil(later(c.endMs)); break;
        case 'a': pc::NoteActivity(); pc::IdleWait(); break;
        case 'b': peer->ArriveAt(pc::NowMs() + 3, {0x55}); break;
        case 'm': pc::AdvanceVirtualClock(30005); break;
        case 'p': pc::AdvanceVirtualClock(520); break;
      }
    }
    int64_t limit = pc::IdleSleepLimitMs();
    if (c.limit >= 0) {
      EXPECT_EQ(limit, c.limit);
    } else {
      pc::SafePoint();  // the tick count as it is now
      limit = pc::IdleSleepLimitMs();
      const uint32_t before = Ticks();
      ASSERT_GE(limit, 1);
      pc::AdvanceVirtualClock(static_cast<uint64_t>(limit - 1));
      pc::SafePoint();  // 1 ms on: at the limit
      EXPECT_EQ(Ticks(), before + 1) << "the limit is not the next tick";
    }
    pc::EndClockWait();
  }
}

// A backend on a pipe that counts its reads.
class PipeBackend final : public pc::SerialBackend {
 public:
  PipeBackend(int readEnd, int* reads) : fd_(readEnd), reads_(reads) {}
  void Write(const uint8_t*, size_t, uint64_t) override {}
  size_t Read(uint8_t* data, size_t max, uint64_t) override {
    ++*reads_;
    const ssize_t n = read(fd_, data, max);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  int PollFd() const override { return fd_; }

 private:
  int fd_;
  int* reads_;
};

TEST_F(SafePointWaitTest, AHostDescriptorIsReadOnlyWhenAPollReportedSomethingOnIt) {
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  fcntl(line[0], F_SETFL, O_NONBLOCK);
  int reads = 0;
  ASSERT_TRUE(pc::ConnectSerialBackend(0, std::make_unique<PipeBackend>(line[0], &reads)));
  for (int i = 0; i < 50; ++i) pc::SafePoint();
  pc::Delay(100);
  pc::IdleSafePoint();
  EXPECT_EQ(reads, 0) << "an idle line was read";
  const uint8_t byte = 0x42;
  ASSERT_EQ(write(line[1], &byte, 1), 1);
  pc::SafePoint();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(DrainUart(), std::vector<uint8_t>{0x42});
  for (int i = 0; i < 10; ++i) pc::SafePoint();
  EXPECT_EQ(reads, 1) << "the line was read again after it had been emptied";
  pc::StopMachine();  // before the descriptors close
  close(line[0]);
  close(line[1]);
}

// A descriptor that always has something (written once, never read): a wait on it never sleeps.
// Counts the waits that polled it; takes in an arrival when told to.
class AlwaysReady final : public pc::SafePointClient {
 public:
  AlwaysReady() {
    if (pipe(fds_) == 0) {
      const char byte = 1;
      ready_ = write(fds_[1], &byte, 1) == 1;
    }
    pc::AddSafePointClient(this);
  }
  ~AlwaysReady() override {
    pc::RemoveSafePointClient(this);
    close(fds_[0]);
    close(fds_[1]);
  }
  int PollFd() const override { return fds_[0]; }
  void Polled(short revents) override { waits += revents != 0; }
  bool Service(uint64_t) override {
    const bool took = arrival;
    arrival = false;
    return took;
  }
  bool ready_ = false;
  int waits = 0;
  bool arrival = false;

 private:
  int fds_[2] = {-1, -1};
};

TEST(IdleStreakTest, AfterAWaitEndedByInputTheNextPollsGiveTheProgramItsTurn) {
  // The host clock, whose idle polls wait on the host; the descriptor ends every wait at once.
  pc::MachineOptions options;
  options.headless = true;
  options.com1 = "none";
  options.com2 = "none";
  std::string error;
  ASSERT_TRUE(pc::StartMachine(options, &error)) << error;
  {
    AlwaysReady line;
    ASSERT_TRUE(line.ready_);
    for (int i = 0; i < 3; ++i) pc::IdleWait();
    EXPECT_EQ(line.waits, 0) << "the first polls after activity do not wait";
    line.arrival = true;
    pc::IdleWait();
    ASSERT_EQ(line.waits, 1);  // the wait ended with a byte taken in
    for (int i = 0; i < 3; ++i) pc::IdleWait();
    EXPECT_EQ(line.waits, 1) << "the polls right after the byte waited before the program's turn";
    pc::IdleWait();
    EXPECT_EQ(line.waits, 2) << "the program, idle again, waits again";
  }
  pc::StopMachine();
}

// The terminal front end on a pseudo-terminal, on the virtual clock.
class IdleScreenTest : public ::testing::Test {
 protected:
  void TearDown() override {
    pc::StopMachine();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  std::string Drain() {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
  }
  int master = -1, slave = -1;
};

TEST_F(IdleScreenTest, WhatTheProgramDrewIsShownBeforeItsPollsSleep) {
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  pc::MachineOptions options;
  options.virtualClock = true;
  options.terminalIn = options.terminalOut = slave;
  std::string error;
  ASSERT_TRUE(pc::StartMachine(options, &error)) << error;
  pc::IdleSafePoint();
  Drain();
  // The program draws (straight into text memory, as a window does) and polls for a key.
  uint8_t* cell = pc::RealPointer(pc::TextSegment(), (5 * 80 + 5) * 2);
  cell[0] = 'Q';
  cell[1] = 0x1F;
  for (int i = 0; i < 3; ++i) {
    pc::CpuRegisters r;
    r.ax = 0x0100;
    pc::SoftwareInterrupt(0x16, r);
    ASSERT_TRUE(r.zero);
  }
  EXPECT_NE(Drain().find('Q'), std::string::npos) << "the polls would sleep with it undrawn";
}

}  // namespace
