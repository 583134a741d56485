#include "screens/device_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "edit_test_support.h"
#include "files/session_log.h"
#include "pc/dos_files_test_support.h"
#include "pc/clock.h"
#include "tui/screen/text_output.h"

namespace {

using namespace edit_test;
using link_test::Pattern;
using link_test::ReadRequest;
using link_test::ReadResponse;
using link_test::TextWatch;
using link_test::WriteRequest;
using link_test::WriteResponse;

constexpr size_t kReadRequestSize = 8;
constexpr size_t WriteRequestSize(size_t length) { return 6 + 1 + length + 2; }

// A status block whose every byte is its own: the reserved ones too.
StatusBlock MonitorStatus(int seed) {
  StatusBlock s;
  const Bytes b = Pattern(STATUS_BLOCK_SIZE, seed);
  std::copy(b.begin(), b.end(), s.bytes);
  s.setMode(MODE_SCANNING);
  s.setState(STATE_SAMPLING);
  s.setActiveZone(0);
  return s;
}

using DeviceCommandsTest = EditScreenTest;

struct StatusCommandCase {
  const char* name;
  void (*command)();
  bool readsFirst;
  std::function<void(KeyScript&)> keys;  // before the command's reads
  uint16_t reg;
  uint8_t mode, state, activeZone;  // state and zone 0xFF: as read
  const char* notice;
  std::string modeShown, stateShown, zoneShown;
  const char* logged;  // its line in the session log, after the time
};

const StatusCommandCase kStatusCommands[] = {
    {"Zone Hold on zone 5", ZoneHoldCommand, true, [](KeyScript& k) { k.Down(5).Enter(); }, 24,
     MODE_HOLDING, 0xFF, 4, "HOLDING ZONE", "HOLDING       ", "SAMPLING      ", "05",
     "node 1\tZone Hold zone 5\tOK"},
    {"Zone Hold on zone 16", ZoneHoldCommand, true, [](KeyScript& k) { k.Up().Enter(); }, 24,
     MODE_HOLDING, 0xFF, 15, "HOLDING ZONE", "HOLDING       ", "SAMPLING      ", "16",
     "node 1\tZone Hold zone 16\tOK"},
    {"Release Hold", ReleaseHoldCommand, false, nullptr, 23, MODE_SCANNING, 0xFF, 0xFF,
     "HOLD RELEASED", "SCANNING      ", "SAMPLING      ", "03", "node 1\tRelease Hold\tOK"},
    {"Enter Service Mode", EnterServiceCommand, true, nullptr, 27, MODE_SERVICE, STATE_IDLE, 0xFF,
     "SERVICE MODE ENTERED", "SERVICE       ", "IDLE          ", "01",
     "node 1\tEnter Service Mode\tOK"},
    {"Release Service Mode", ReleaseServiceCommand, true, nullptr, 28, MODE_SCANNING, STATE_PURGING,
     0xFF, "SERVICE MODE RELEASED", "SCANNING      ", "PURGING       ", "01",
     "node 1\tRelease Service Mode\tOK"},
};

TEST_F(DeviceCommandsTest, StatusCommandsWriteTheBlockWithTheirFieldsChanged) {
  for (const StatusCommandCase& c : kStatusCommands) {
    SCOPED_TRACE(c.name);
    peer = pc::AttachScriptedSerialPeer(0);
    probe::Start();
    // The image holds a block edited since the last read; a read replaces it.
    StatusBlock inImage = MonitorStatus(1);
    inImage.setMode(MODE_HOLDING);
    inImage.setActiveZone(2);
    DeviceImage.status = inImage;
    const StatusBlock monitor = MonitorStatus(2);
    StatusBlock expected = c.readsFirst ? monitor : inImage;
    expected.setMode(c.mode);
    if (c.state != 0xFF) expected.setState(c.state);
    if (c.activeZone != 0xFF) expected.setActiveZone(c.activeZone);

    const size_t read = c.readsFirst ? kReadRequestSize : 0;
    if (c.readsFirst) AnswerAt(read, ReadResponse(BlockBytes(monitor)));
    AnswerAt(read + WriteRequestSize(10), WriteResponse(c.reg, 10));
    TextWatch notice(9, 31, c.notice);
    KeyScript keys;
    if (c.keys) c.keys(keys);
    dos_files_test::TempDir dir;
    setenv("KVT_SESSION_LOG", (dir / "log").c_str(), 1);
    StartSessionLog();
    unsetenv("KVT_SESSION_LOG");
    c.command();
    StopSessionLog();
    const std::string log = dos_files_test::ReadFile(dir / "log");
    EXPECT_EQ(log.substr(std::min<size_t>(log.size(), 21)), std::string(c.logged) + "\n") << log;

    Bytes frames = WriteRequest(1, c.reg, expected.bytes, 10);
    if (c.readsFirst) frames = Frames({ReadRequest(1, 17, 10), frames});
    EXPECT_EQ(peer->SentBytes(), frames);
    EXPECT_EQ(BlockBytes(DeviceImage.status), BlockBytes(expected)) << "the block as written";
    EXPECT_EQ(notice.appearances, 1);
    EXPECT_GE(notice.lastMs - notice.firstMs, 2990u);
    EXPECT_EQ(Text(18, 17, 14), c.modeShown);
    EXPECT_EQ(Text(19, 17, 14), c.stateShown);
    EXPECT_EQ(Text(20, 17, 2), c.zoneShown);
    EXPECT_EQ(PendingKeys(), "") << "no menu opens again";
  }
}

TEST_F(DeviceCommandsTest, FailedTransfersEndTheCommandWithoutItsNotice) {
  const struct {
    const char* name;
    void (*command)();
    std::function<void(KeyScript&)> keys;
    bool answerRead;
    size_t sent;  // bytes sent in all: a read or write tried twice
    uint8_t modeAfter;
  } kFailures[] = {
      {"Zone Hold, read fails", ZoneHoldCommand, [](KeyScript& k) { k.Enter(); }, false,
       2 * kReadRequestSize, MODE_DIAGNOSTIC},
      {"Zone Hold, write fails", ZoneHoldCommand, [](KeyScript& k) { k.Enter(); }, true,
       kReadRequestSize + 2 * WriteRequestSize(10), MODE_HOLDING},
      {"Release Hold, write fails", ReleaseHoldCommand, nullptr, false, 2 * WriteRequestSize(10),
       MODE_SCANNING},
      {"Enter Service, read fails", EnterServiceCommand, nullptr, false, 2 * kReadRequestSize,
       MODE_DIAGNOSTIC},
      {"Release Service, write fails", ReleaseServiceCommand, nullptr, true,
       kReadRequestSize + 2 * WriteRequestSize(10), MODE_SCANNING},
  };
  for (const auto& f : kFailures) {
    SCOPED_TRACE(f.name);
    peer = pc::AttachScriptedSerialPeer(0);
    probe::Start();
    DeviceImage.status.setMode(MODE_DIAGNOSTIC);
    DrawStatusValues();
    if (f.answerRead) AnswerAt(kReadRequestSize, ReadResponse(BlockBytes(MonitorStatus(3))));
    TextWatch timeout(7, 26, "TIME OUT ERROR");
    KeyScript keys;
    if (f.keys) f.keys(keys);
    f.command();
    EXPECT_EQ(timeout.appearances, 1);
    EXPECT_EQ(peer->SentBytes().size(), f.sent);
    EXPECT_EQ(DeviceImage.status.mode(), f.modeAfter) << "the image keeps what was changed";
    EXPECT_EQ(Text(18, 17, 10), "DIAGNOSTIC") << "the overview is not redrawn";
    EXPECT_EQ(Row(9).substr(31).find("HOLD"), std::string::npos) << "no notice";
    EXPECT_EQ(Row(9).substr(31).find("SERVICE"), std::string::npos);
  }
}

TEST_F(DeviceCommandsTest, ZoneHoldEscapeSendsNothing) {
  KeyScript().Escape();
  ZoneHoldCommand();
  EXPECT_TRUE(peer->SentBytes().empty());
  EXPECT_EQ(PendingKeys(), "");
}

TEST_F(DeviceCommandsTest, SetClockWritesThePcTimeAsAStamp) {
  pc::SetVirtualDateTime({2003, 11, 28, 9, 5, 7, 0});
  AnswerAt(WriteRequestSize(CLOCK_SET_SIZE), WriteResponse(21, 14));
  PutText("MARK", 14, 1, 18, 17);
  TextWatch notice(9, 31, "KVT DATE & TIME SET");
  SetClockCommand();
  const uint8_t expected[CLOCK_SET_SIZE] = {7, 0, 5, 0, 9, 0, 8, 2, 1, 1, 3, 0, 0, 0};
  EXPECT_EQ(peer->SentBytes(), WriteRequest(1, 21, expected, CLOCK_SET_SIZE));
  EXPECT_EQ(notice.appearances, 1);
  EXPECT_GE(notice.lastMs - notice.firstMs, 2990u);
  EXPECT_EQ(Text(18, 17, 4), "MARK") << "the overview is not redrawn";
  EXPECT_EQ(PendingKeys(), "");
}

TEST_F(DeviceCommandsTest, SetClockAtMidnightTakesDateAndTimeOfOneDay) {
  // Midnight comes at some point among the clock reads; whenever it does, the stamp is the last
  // second of the 28th or the first of the 29th, never a mix of the two days.
  const std::string kBefore = "95953282113000", kAfter = "00000092113000";
  for (int ms = 980; ms <= 999; ++ms) {
    SCOPED_TRACE(ms);
    peer = pc::AttachScriptedSerialPeer(0);
    AnswerAt(WriteRequestSize(CLOCK_SET_SIZE), WriteResponse(21, 14));
    pc::SetVirtualDateTime({2003, 11, 28, 23, 59, 59, ms});
    SetClockCommand();
    const Bytes sent = peer->SentBytes();
    ASSERT_EQ(sent.size(), WriteRequestSize(CLOCK_SET_SIZE));
    std::string digits;
    for (size_t i = 7; i < 7 + CLOCK_SET_SIZE; ++i) digits += static_cast<char>('0' + sent[i]);
    EXPECT_TRUE(digits == kBefore || digits == kAfter) << digits;
  }
}

TEST_F(DeviceCommandsTest, AckAlarmReadsTheZonesFirst) {
  // The monitor's zones: zone 1 without an alarm, zone 3 in SPILL.
  DeviceBlocks monitor = DeviceImage;
  monitor.zones[0].setLocation("MONITOR");
  monitor.zones[2].setAlarmState(ALARM_SPILL);
  for (ZoneParams& z : monitor.zones) z.setFlowOk(1);
  Bytes zones(ZONES_SIZE);
  std::memcpy(zones.data(), monitor.zones, ZONES_SIZE);
  DeviceImage.zones[0].setLocation("EDITED");  // an edit not sent

  // Zone 1: the read, then nothing.
  AnswerAt(kReadRequestSize, ReadResponse(zones));
  TextWatch acknowledged(9, 31, "ALARM ACKNOWLEGED");
  KeyScript().Enter();
  AckAlarmCommand();
  EXPECT_EQ(peer->SentBytes(), ReadRequest(1, 18, ZONES_SIZE));
  EXPECT_EQ(DeviceImage.zones[0].location(), "MONITOR") << "the monitor's zones replace edits";
  EXPECT_EQ(acknowledged.appearances, 0);

  // Zone 3: the read, the one record with its alarm cleared, the status read.
  peer = pc::AttachScriptedSerialPeer(0);
  probe::Start();
  const StatusBlock status = MonitorStatus(4);
  AnswerAt(kReadRequestSize, ReadResponse(zones));
  AnswerAt(kReadRequestSize + WriteRequestSize(ZONE_PARAMS_SIZE), WriteResponse(0x1203, 78));
  AnswerAt(2 * kReadRequestSize + WriteRequestSize(ZONE_PARAMS_SIZE),
           ReadResponse(BlockBytes(status)));
  ZoneParams record = monitor.zones[2];
  record.setAlarmState(ALARM_NONE);
  KeyScript().Down(2).Enter();
  AckAlarmCommand();
  EXPECT_EQ(peer->SentBytes(), Frames({ReadRequest(1, 18, ZONES_SIZE),
                                       WriteRequest(1, 0x1203, record.bytes, ZONE_PARAMS_SIZE),
                                       ReadRequest(1, 17, 10)}));
  EXPECT_EQ(DeviceImage.zones[2].alarmState(), ALARM_NONE);
  EXPECT_EQ(BlockBytes(DeviceImage.status), BlockBytes(status));
  EXPECT_EQ(acknowledged.appearances, 1);
  EXPECT_GE(acknowledged.lastMs - acknowledged.firstMs, 2990u);
  EXPECT_EQ(Text(4, 37, 7), "MONITOR") << "the zone table is redrawn";
  EXPECT_EQ(Text(6, 50, 8), "NO ALARM");
  EXPECT_EQ(Attr(6, 50), link_test::Attribute(ScreenColors));
  EXPECT_EQ(PendingKeys(), "");
}

TEST_F(DeviceCommandsTest, AckAlarmWithoutTheZonesEnds) {
  TextWatch timeout(7, 26, "TIME OUT ERROR");
  AckAlarmCommand();
  EXPECT_EQ(timeout.appearances, 1);
  EXPECT_EQ(peer->SentBytes(),
            Frames({ReadRequest(1, 18, ZONES_SIZE), ReadRequest(1, 18, ZONES_SIZE)}))
      << "no zone is chosen after a failed read";
}

TEST_F(DeviceCommandsTest, SimulatedMonitorHoldsReleasesAndTakesTheClock) {
  sim::Monitor* monitor = AttachSimulatedMonitor("");
  ASSERT_NE(monitor, nullptr);
  KeyScript().Down().Enter();  // zone 2
  ZoneHoldCommand();
  EXPECT_EQ(monitor->Memory().status.mode(), MODE_HOLDING);
  EXPECT_EQ(monitor->Memory().status.activeZone(), 1);
  EXPECT_EQ(Text(18, 17, 7), "HOLDING");
  EXPECT_EQ(Text(20, 17, 2), "02");

  ReleaseHoldCommand();
  EXPECT_EQ(monitor->Memory().status.mode(), MODE_SCANNING);

  EnterServiceCommand();
  EXPECT_EQ(monitor->Memory().status.mode(), MODE_SERVICE);
  ReleaseServiceCommand();
  EXPECT_EQ(monitor->Memory().status.mode(), MODE_SCANNING);

  pc::SetVirtualDateTime({2004, 2, 29, 13, 14, 15, 0});
  SetClockCommand();
  EXPECT_EQ(DigitStampText(monitor->State().ClockStamp(pc::NowMs())).substr(0, 16),
            "02/29/2004 13:14");
}

}  // namespace
