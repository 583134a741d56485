#include "screens/setup_sequences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "files/current_path.h"
#include "files/session_log.h"
#include "files/setup_files.h"
#include "link/block_transfers_test_support.h"
#include "model/gas_table.h"
#include "model/setup_file_layout.h"
#include "pc/dos_files_test_support.h"
#include "pc/host/serial_hardware.h"
#include "screens/edit_calibration.h"
#include "screens/edit_system.h"
#include "screens/edit_zones.h"
#include "screens/status_overview.h"
#include "sim/monitor.h"
#include "sim/sim_backend.h"
#include "tui/screen/keyboard.h"

namespace {

using namespace link_test;

// The seven reads of Get Setup in their order: register, length.
struct Read {
  uint16_t reg;
  uint16_t length;
};
const Read kGetReads[] = {{17, 10},  {16, 54}, {18, 1248}, {20, 174},
                          {25, 302}, {22, 82}, {26, 582}};

const char* const kGetMessages[] = {
    "GETTING STATUS DATA ....", "GETTING SYSTEM DATA ....", "GETTING ZONE DATA ......",
    "GETTING CAL DATA .......", "GETTING FAULT LOG ......", "GETTING SENSOR DATA.....",
    "GETTING ALARM LOG.......",
};
const char* const kSendMessages[] = {
    "SENDING SYSTEM DATA .....",
    "SENDING CAL DATA ........",
    "SENDING ZONE DATA........",
};

// The blocks the monitor answers with: the status, system, zones, calibration, fault log,
// sensors and alarm log, each with its own pattern; the system block names node 3, six zones
// and a location, the first zone has flow and a location of its own.
std::vector<Bytes> MonitorBlocks() {
  std::vector<Bytes> blocks;
  for (size_t i = 0; i < std::size(kGetReads); ++i) {
    blocks.push_back(Pattern(kGetReads[i].length, static_cast<int>(i) + 20));
  }
  Bytes& system = blocks[1];
  system[8] = 3;
  system[25] = 6;
  std::memcpy(system.data() + 9, "SIM MONITOR", 12);
  Bytes& zones = blocks[2];
  std::memcpy(zones.data(), "ZONE ONE", 9);
  zones[13] = 1;
  zones[14] = GAS_NH3;
  return blocks;
}

class SetupSequencesTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    for (ZoneParams& z : DeviceImage.zones) z.setRefrigerant(GAS_NH3);
    DrawSystemFrame();
    DrawZoneFrame();
    DrawSystemValues();
    DrawZoneTable();
    DrawStatusValues();
  }

  // Answers the first count reads of Get Setup with the blocks.
  void AnswerReads(const std::vector<Bytes>& blocks, size_t count) {
    for (size_t i = 0; i < count; ++i) AnswerAt(8 * (i + 1), ReadResponse(blocks[i]));
  }

  static std::vector<Bytes> SentFrames(const Bytes& sent, const std::vector<size_t>& sizes) {
    std::vector<Bytes> frames;
    size_t at = 0;
    for (size_t size : sizes) {
      if (at + size > sent.size()) break;
      frames.emplace_back(sent.begin() + static_cast<long>(at),
                          sent.begin() + static_cast<long>(at + size));
      at += size;
    }
    EXPECT_EQ(at, sent.size()) << "bytes beyond the frames expected";
    return frames;
  }

  // The progress window's inside on row, as the snapshot shows it.
  static std::string Inside(const Snapshot& s, int row) { return s.Text(row, 21, 26); }

  // The three blocks Send Setup writes, as if Get Setup had read them.
  static void SetupBlocksRead() {
    for (BlockOperation read : {OP_READ_SYSTEM_PARAMS, OP_READ_CAL_TABLE, OP_READ_ZONES}) {
      MarkBlockKnown(read);
    }
  }
};

TEST_F(SetupSequencesTest, GetSetupReadsTheSevenBlocksInOrderAndRedraws) {
  const std::vector<Bytes> blocks = MonitorBlocks();
  AnswerReads(blocks, 7);
  TextWatch lastOk(10, 21, std::string(kGetMessages[6]) + "OK", true);
  const uint64_t t0 = pc::NowMs();

  GetSetup();
  const uint64_t elapsed = pc::NowMs() - t0;

  // Node 1 for the first two requests; the system block names node 3 for the rest.
  std::vector<Bytes> expected;
  for (size_t i = 0; i < 7; ++i) {
    expected.push_back(ReadRequest(i < 2 ? 1 : 3, kGetReads[i].reg, kGetReads[i].length));
  }
  EXPECT_EQ(SentFrames(peer->SentBytes(), std::vector<size_t>(7, 8)), expected);

  EXPECT_TRUE(Bytes(DeviceImage.status.bytes, DeviceImage.status.bytes + 10) == blocks[0]);
  EXPECT_TRUE(Bytes(DeviceImage.system.bytes, DeviceImage.system.bytes + 54) == blocks[1]);
  const uint8_t* zones = DeviceImage.zones[0].bytes;
  EXPECT_TRUE(Bytes(zones, zones + 1248) == blocks[2]);
  EXPECT_TRUE(Bytes(DeviceImage.cal.bytes, DeviceImage.cal.bytes + 174) == blocks[3]);
  EXPECT_TRUE(Bytes(DeviceImage.faultLog.bytes, DeviceImage.faultLog.bytes + 302) == blocks[4]);
  EXPECT_TRUE(Bytes(DeviceImage.sensors.bytes, DeviceImage.sensors.bytes + 82) == blocks[5]);
  EXPECT_TRUE(Bytes(DeviceImage.alarmLog.bytes, DeviceImage.alarmLog.bytes + 582) == blocks[6]);

  // The window just before it closed: every step ticked off.
  ASSERT_EQ(lastOk.appearances, 1);
  const Snapshot& shown = lastOk.lastScreen;
  EXPECT_EQ(shown.Text(3, 20, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(shown.Text(11, 45, 3), "\xC4\xC4\xD9");
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Inside(shown, 4 + i), std::string(kGetMessages[i]) + "OK") << i;
    EXPECT_EQ(shown.Attr(4 + i, 21), Attribute(WindowColors));
    EXPECT_EQ(shown.Attr(4 + i, 45), Attribute(WindowColors));
  }
  EXPECT_GE(pc::NowMs() - lastOk.firstMs, 2000u) << "2 s with every line shown";

  // Six waits of 1 s and 2 s at the end, the rest line time.
  EXPECT_GE(elapsed, 8000u);
  EXPECT_LT(elapsed, 8000u + 2000u);
  const std::vector<pc::ScriptedSerialPeer::Sent>& log = peer->SentLog();
  EXPECT_LT(log[0].atMs - t0, 50u) << "no wait before the status";
  for (size_t i = 1; i < 7; ++i) EXPECT_GE(log[8 * i].atMs - log[8 * i - 1].atMs, 1000u) << i;

  // The overview shows what was read; the window is gone.
  EXPECT_EQ(Text(4, 17, 13), "SIM MONITOR  ");
  EXPECT_EQ(Text(5, 17, 3), "03 ");
  EXPECT_EQ(Text(7, 17, 3), "06 ");
  EXPECT_EQ(Text(4, 33, 17),
            "\xB3"
            "01\xB3ZONE ONE    \xB3");
  EXPECT_EQ(Text(10, 34, 2), "06");
  EXPECT_NE(Text(10, 37, 12), std::string(12, ' ')) << "zone 6 drawn";
  EXPECT_EQ(Text(11, 33, 45).substr(4, 12), std::string(12, ' ')) << "zone 7 empty";
  for (int row = 3; row <= 11; ++row)
    EXPECT_EQ(Text(row, 21, 7).find("GETTING"), std::string::npos);
}

TEST_F(SetupSequencesTest, MonitorStoppingAfterTheZonesEndsTheSequenceAtTheCalibration) {
  const std::vector<Bytes> blocks = MonitorBlocks();
  AnswerReads(blocks, 3);
  const DeviceBlocks before = DeviceImage;
  TextWatch cal(7, 21, kGetMessages[3], true);
  TextWatch notice(7, 26, "TIME OUT ERROR");

  GetSetup();

  // The three reads, then the calibration read and its retry.
  EXPECT_EQ(
      SentFrames(peer->SentBytes(), std::vector<size_t>(5, 8)),
      (std::vector<Bytes>{ReadRequest(1, 17, 10), ReadRequest(1, 16, 54), ReadRequest(3, 18, 1248),
                          ReadRequest(3, 20, 174), ReadRequest(3, 20, 174)}));
  EXPECT_EQ(notice.appearances, 1);
  // The window after the notice, just before it closed.
  const Snapshot& shown = cal.lastScreen;
  EXPECT_GT(shown.atMs, notice.lastMs);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Inside(shown, 4 + i), std::string(kGetMessages[i]) + "OK");
  EXPECT_EQ(Inside(shown, 7), std::string(kGetMessages[3]) + "  ");
  for (int row = 8; row <= 10; ++row) EXPECT_EQ(Inside(shown, row), std::string(26, ' ')) << row;
  EXPECT_GE(cal.lastMs - notice.lastMs, 2000u);

  // The blocks read before the failure are new, the others as they were.
  EXPECT_TRUE(Bytes(DeviceImage.status.bytes, DeviceImage.status.bytes + 10) == blocks[0]);
  EXPECT_TRUE(Bytes(DeviceImage.system.bytes, DeviceImage.system.bytes + 54) == blocks[1]);
  EXPECT_TRUE(Bytes(DeviceImage.zones[0].bytes, DeviceImage.zones[0].bytes + 1248) == blocks[2]);
  EXPECT_EQ(std::memcmp(DeviceImage.cal.bytes, before.cal.bytes, 174), 0);
  EXPECT_EQ(std::memcmp(DeviceImage.faultLog.bytes, before.faultLog.bytes, 302), 0);
  EXPECT_EQ(std::memcmp(DeviceImage.sensors.bytes, before.sensors.bytes, 82), 0);
  EXPECT_EQ(std::memcmp(DeviceImage.alarmLog.bytes, before.alarmLog.bytes, 582), 0);
  // Redrawn after the failure too.
  EXPECT_EQ(Text(4, 17, 13), "SIM MONITOR  ");
  EXPECT_EQ(Text(4, 37, 12), "ZONE ONE    ");
}

TEST_F(SetupSequencesTest, WithNoMonitorTheFirstStepTimesOutAndTheDefaultsStay) {
  std::vector<std::string> overview;
  for (int row = 0; row < 25; ++row) overview.push_back(Row(row));
  TextWatch status(4, 21, kGetMessages[0], true);
  TextWatch ok(4, 45, "OK");
  TextWatch notice(7, 26, "TIME OUT ERROR");
  const uint64_t t0 = pc::NowMs();

  GetSetup();

  EXPECT_EQ(peer->SentBytes(), Concat(ReadRequest(1, 17, 10), ReadRequest(1, 17, 10)));
  EXPECT_EQ(ok.appearances, 0);
  EXPECT_LT(status.firstMs - t0, 50u);
  ASSERT_EQ(notice.appearances, 1);
  EXPECT_NEAR(static_cast<double>(notice.firstMs - t0), 20250, 100);
  EXPECT_GE(notice.lastMs - notice.firstMs, 3000u);
  EXPECT_LE(notice.lastMs - notice.firstMs, 3600u);
  // The window stays 2 s after the notice, with the one line.
  EXPECT_GE(status.lastMs - notice.lastMs, 2000u);
  EXPECT_LT(status.lastMs - notice.lastMs, 2100u);
  for (int row = 5; row <= 10; ++row)
    EXPECT_EQ(Inside(status.lastScreen, row), std::string(26, ' '));
  // The overview with the built-in defaults, as before.
  for (int row = 0; row < 25; ++row) EXPECT_EQ(Row(row), overview[row]) << row;
}

TEST_F(SetupSequencesTest, SendSetupWritesTheThreeSetupBlocksAndReopensTheMenu) {
  for (size_t i = 0; i < sizeof DeviceImage.cal.bytes; ++i) {
    DeviceImage.cal.bytes[i] = static_cast<uint8_t>(i * 7);
  }
  DeviceImage.zones[9].bytes[40] = 0x5A;
  SetupBlocksRead();
  const DeviceBlocks before = DeviceImage;
  const std::vector<size_t> sizes = {63, 183, 1257};
  AnswerAt(63, WriteResponse(16, 54));
  AnswerAt(63 + 183, WriteResponse(20, 174));
  AnswerAt(63 + 183 + 1257, WriteResponse(18, 1248));
  TextWatch lastOk(6, 21, std::string(kSendMessages[2]).substr(0, 24) + "OK", true);
  const uint64_t t0 = pc::NowMs();

  SendSetup();
  const uint64_t elapsed = pc::NowMs() - t0;

  EXPECT_EQ(SentFrames(peer->SentBytes(), sizes),
            (std::vector<Bytes>{WriteRequest(1, 16, before.system.bytes, 54),
                                WriteRequest(1, 20, before.cal.bytes, 174),
                                WriteRequest(1, 18, before.zones[0].bytes, 1248)}));
  EXPECT_EQ(std::memcmp(&DeviceImage, &before, sizeof before), 0) << "writes change nothing";

  ASSERT_EQ(lastOk.appearances, 1);
  const Snapshot& shown = lastOk.lastScreen;
  EXPECT_EQ(shown.Text(3, 20, 2), "\xDA\xC4");
  EXPECT_EQ(shown.Text(7, 46, 2), "\xC4\xD9");
  for (int i = 0; i < 3; ++i) {
    // "OK" stands over the last dot of the 25-character message.
    EXPECT_EQ(Inside(shown, 4 + i), std::string(kSendMessages[i]).substr(0, 24) + "OK") << i;
  }
  EXPECT_GE(elapsed, 4000u);
  EXPECT_LT(elapsed, 4000u + 2000u);

  ASSERT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(KEYS_ALL), 'k');
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(SetupSequencesTest, SendSetupStopsAtTheFirstFailedWrite) {
  SetupBlocksRead();
  AnswerAt(63, WriteResponse(16, 54));
  Bytes wrong = WriteResponse(20, 174);
  wrong[7] ^= 0xFF;  // CRC
  AnswerAt(63 + 183, wrong);
  AnswerAt(63 + 183 + 183, wrong);
  TextWatch cal(5, 21, kSendMessages[1], true);
  TextWatch notice(7, 26, "CRC ERROR");

  SendSetup();

  EXPECT_EQ(peer->SentBytes().size(), 63u + 183u + 183u) << "no zones after the failure";
  EXPECT_EQ(notice.appearances, 1);
  EXPECT_EQ(Inside(cal.lastScreen, 4), std::string(kSendMessages[0]).substr(0, 24) + "OK");
  EXPECT_EQ(Inside(cal.lastScreen, 5), std::string(kSendMessages[1]) + " ");
  EXPECT_EQ(Inside(cal.lastScreen, 6), std::string(26, ' '));
  EXPECT_EQ(ReadKey(KEYS_ALL), 'k') << "the menu opens again after a failure too";
}

// The session log takes each sequence with its outcome, and the link error of the failed block
// with it; the node is the one the link addressed.
TEST_F(SetupSequencesTest, EachSequenceAndItsLinkErrorGoIntoTheSessionLog) {
  dos_files_test::TempDir dir;
  const std::string log = dir / "session.log";
  setenv("KVT_SESSION_LOG", log.c_str(), 1);
  StartSessionLog();
  unsetenv("KVT_SESSION_LOG");
  const std::vector<Bytes> blocks = MonitorBlocks();
  AnswerReads(blocks, 3);
  GetSetup();
  SetupBlocksRead();
  peer->ClearSent();
  AnswerAt(63, WriteResponse(16, 54));
  Bytes wrong = WriteResponse(20, 174);
  wrong[7] ^= 0xFF;  // CRC
  AnswerAt(63 + 183, wrong);
  AnswerAt(63 + 183 + 183, wrong);
  SendSetup();
  StopSessionLog();

  const std::vector<std::string> fields = {
      "node 3\tLink error\tTIME OUT ERROR", "node 3\tGet Setup\tTIME OUT ERROR",
      "node 3\tLink error\tCRC ERROR", "node 3\tSend Setup\tCRC ERROR"};
  const std::string text = dos_files_test::ReadFile(log);
  std::vector<std::string> got;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "every line ends with a newline";
    const std::string line = text.substr(at, end - at);
    ASSERT_GT(line.size(), 21u);
    EXPECT_EQ(line[20], '\t') << line;
    got.push_back(line.substr(21));
    at = end + 1;
  }
  EXPECT_EQ(got, fields);
}

TEST_F(SetupSequencesTest, WithoutMemoryForTheWindowTheBlocksStillMoveAndNothingIsLeftBehind) {
  const std::vector<Bytes> blocks = MonitorBlocks();
  AnswerReads(blocks, 7);
  TextWatch progress(4, 21, "GETTING");
  FailAllocations(1, false);  // the progress window

  GetSetup();

  EXPECT_EQ(progress.appearances, 0);
  EXPECT_EQ(peer->SentBytes().size(), 56u);
  EXPECT_TRUE(Bytes(DeviceImage.alarmLog.bytes, DeviceImage.alarmLog.bytes + 582) == blocks[6]);
  EXPECT_EQ(Text(4, 17, 13), "SIM MONITOR  ");
  for (int row = 4; row <= 10; ++row) {
    EXPECT_EQ(Text(row, 31, 2).substr(0, 1), "\xB3") << "the system box is whole " << row;
  }
}

// The simulated monitor on the link, with wire-time pacing, on the virtual clock.
class SimulatedMonitorTest : public SetupSequencesTest {
 protected:
  void TearDown() override {
    unsetenv("KVT_SIM_OPTIONS");
    SetupSequencesTest::TearDown();
  }
  sim::Monitor* AttachMonitor(const char* options) {
    setenv("KVT_SIM_OPTIONS", options, 1);
    std::unique_ptr<pc::SerialBackend> backend = sim::MakeSimBackend();
    EXPECT_TRUE(backend) << sim::SimBackendError();
    sim::Monitor* monitor = sim::LastSimMonitor();
    EXPECT_TRUE(pc::ConnectSerialBackend(0, std::move(backend)));
    return monitor;
  }
};

TEST_F(SimulatedMonitorTest, GetSetupTakesTheWaitsAndTheLineTime) {
  sim::Monitor* monitor = AttachMonitor("--seed 4");
  ASSERT_NE(monitor, nullptr);
  TextWatch lastOk(10, 21, std::string(kGetMessages[6]) + "OK", true);
  const uint64_t t0 = pc::NowMs();

  GetSetup();
  const uint64_t elapsed = pc::NowMs() - t0;

  ASSERT_EQ(lastOk.appearances, 1);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Inside(lastOk.lastScreen, 4 + i), std::string(kGetMessages[i]) + "OK") << i;
  }
  EXPECT_EQ(monitor->Slave().RequestsSeen(), 7u);
  // The setup blocks as the monitor holds them.
  EXPECT_EQ(std::memcmp(DeviceImage.system.bytes, monitor->Memory().system.bytes, 54), 0);
  EXPECT_EQ(std::memcmp(DeviceImage.cal.bytes, monitor->Memory().cal.bytes, 174), 0);
  EXPECT_EQ(Text(4, 17, 12), monitor->Memory().system.location().append(12, ' ').substr(0, 12));
  // 6 s + 2 s of waits and 2543 bytes at 1920 bytes a second (1.32 s).
  EXPECT_GE(elapsed, 8000u + 1300u);
  EXPECT_LT(elapsed, 8000u + 1600u);
}

TEST_F(SimulatedMonitorTest, MonitorThatStopsAnsweringAfterTheZones) {
  sim::Monitor* monitor = AttachMonitor("--stop-after 3");
  ASSERT_NE(monitor, nullptr);
  TextWatch cal(7, 21, kGetMessages[3], true);
  GetSetup();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Inside(cal.lastScreen, 4 + i), std::string(kGetMessages[i]) + "OK");
  EXPECT_EQ(Inside(cal.lastScreen, 7), std::string(kGetMessages[3]) + "  ");
  for (int row = 8; row <= 10; ++row) EXPECT_EQ(Inside(cal.lastScreen, row), std::string(26, ' '));
  EXPECT_EQ(std::memcmp(DeviceImage.system.bytes, monitor->Memory().system.bytes, 54), 0);
  const CalTable defaults = InitialCalTable();
  EXPECT_EQ(std::memcmp(DeviceImage.cal.bytes, defaults.bytes, 174), 0);
}

TEST_F(SimulatedMonitorTest, SendSetupPutsTheImageIntoTheMonitor) {
  sim::Monitor* monitor = AttachMonitor("");
  ASSERT_NE(monitor, nullptr);
  GetSetup();
  DeviceImage.system.setLocation("NEW PLACE");
  DeviceImage.cal.setCalFactor(5, 1.25f);
  DeviceImage.zones[3].setLocation("DOCK 4");
  DeviceImage.zones[3].setLeakLevelPpm(77);

  SendSetup();

  EXPECT_EQ(std::memcmp(monitor->Memory().system.bytes, DeviceImage.system.bytes, 54), 0);
  EXPECT_EQ(std::memcmp(monitor->Memory().cal.bytes, DeviceImage.cal.bytes, 174), 0);
  EXPECT_EQ(monitor->Memory().zones[3].location(), "DOCK 4");
  EXPECT_EQ(monitor->Memory().zones[3].leakLevelPpm(), 77);
  EXPECT_EQ(ReadKey(KEYS_ALL), 'k');
}

// Send Setup of blocks that hold only the built-in defaults asks first; NO is preselected.
class SendSetupQuestionTest : public edit_test::EditScreenTest {
 protected:
  using Bytes = link_test::Bytes;

  static constexpr size_t kSystemWrite = 63, kCalWrite = 183, kZonesWrite = 1257;

  // Answers the three writes of Send Setup, the first after sentBefore bytes.
  void AnswerTheWrites(size_t sentBefore) {
    AnswerAt(sentBefore + kSystemWrite, WriteResponse(16, 54));
    AnswerAt(sentBefore + kSystemWrite + kCalWrite, WriteResponse(20, 174));
    AnswerAt(sentBefore + kSystemWrite + kCalWrite + kZonesWrite, WriteResponse(18, 1248));
  }

  // Send Setup with answer typed half a second after it starts (none: nothing typed); the frames
  // it sent.
  Bytes RunSendSetup(const std::string& answer) {
    const size_t sentBefore = peer->SentBytes().size();
    AnswerTheWrites(sentBefore);
    probe::Start();
    if (!answer.empty()) edit_test::KeyScript(500).Type(answer);
    SendSetup();
    const Bytes& sent = peer->SentBytes();
    return Bytes(sent.begin() + static_cast<long>(sentBefore), sent.end());
  }

  static Bytes TheThreeWrites() {
    const Bytes zones = edit_test::ZonesBytes();
    return edit_test::Frames(
        {WriteRequest(DeviceImage.system.nodeAddress(), 16, DeviceImage.system.bytes, 54),
         WriteRequest(DeviceImage.system.nodeAddress(), 20, DeviceImage.cal.bytes, 174),
         WriteRequest(DeviceImage.system.nodeAddress(), 18, zones.data(), ZONES_SIZE)});
  }

  // A new run: the built-in image, a new scripted monitor with no answer left from an earlier run.
  void Restart() {
    ResetDeviceImage();
    for (ZoneParams& z : DeviceImage.zones) z.setRefrigerant(GAS_NH3);
    peer = pc::AttachScriptedSerialPeer(0);
    ASSERT_NE(peer, nullptr);
    question.appearances = secondLine.appearances = progress.appearances = 0;
  }

  TextWatch question{4, 25, "  SETUP NOT READ FROM KVT"};
  TextWatch secondLine{5, 25, "      SEND ANYWAY ?"};
  TextWatch progress{4, 21, "SENDING SYSTEM DATA"};
};

TEST_F(SendSetupQuestionTest, AfterAFailedPollNoSendsNothingAndYesSendsTheDefaults) {
  const struct {
    const char* answer;
    bool sent;
  } kAnswers[] = {{"\r", false}, {"n", false}, {"y", true}};
  for (const auto& a : kAnswers) {
    SCOPED_TRACE(a.answer[0] == '\r' ? "Enter" : a.answer);
    Restart();
    probe::Start();
    GetSetup();  // nobody answers: the built-in defaults stay
    ASSERT_EQ(BlockKnown(OP_WRITE_SYSTEM_PARAMS), false);

    const Bytes sent = RunSendSetup(a.answer);

    EXPECT_EQ(question.appearances, 1);
    EXPECT_EQ(secondLine.appearances, 1);
    if (a.sent) {
      EXPECT_EQ(sent, TheThreeWrites());
      EXPECT_EQ(progress.appearances, 1);
      EXPECT_LT(question.lastMs, progress.firstMs) << "asked before anything is written";
    } else {
      EXPECT_TRUE(sent.empty()) << "NO writes no frame";
      EXPECT_EQ(progress.appearances, 0);
    }
    EXPECT_EQ(PendingKeys(), "k") << "the KVT pull-down opens again either way";
  }
}

TEST_F(SendSetupQuestionTest, AfterASuccessfulGetSetupNothingIsAsked) {
  StatusBlock status;
  SystemParams system = InitialSystemParams();
  system.setLocation("MONITOR     ");
  ZoneParams zones[ZONE_COUNT];
  zones[2].setLocation("DOCK");
  CalTable cal = InitialCalTable();
  cal.setCalFactor(GAS_NH3, 1.25f);
  const Bytes blocks[] = {edit_test::BlockBytes(status),
                          edit_test::BlockBytes(system),
                          Bytes(zones[0].bytes, zones[0].bytes + ZONES_SIZE),
                          edit_test::BlockBytes(cal),
                          Bytes(FAULT_LOG_SIZE),
                          Bytes(SENSOR_DATA_SIZE),
                          Bytes(ALARM_LOG_SIZE)};
  for (size_t i = 0; i < std::size(blocks); ++i) {
    AnswerAt(8 * (i + 1), ReadResponse(blocks[i]));
  }
  GetSetup();
  ASSERT_EQ(DeviceImage.system.location(), "MONITOR     ");

  const Bytes sent = RunSendSetup("");

  EXPECT_EQ(question.appearances, 0);
  EXPECT_EQ(sent, TheThreeWrites());
  EXPECT_EQ(PendingKeys(), "k");
}

TEST_F(SendSetupQuestionTest, AfterOpenSetupNothingIsAskedUnlessTheFileWasShort) {
  dos_files_test::TempDir dir;
  std::strcpy(CurrentPath.drive, "");
  std::strcpy(CurrentPath.directory, (dir.path() + "/").c_str());
  DeviceBlocks image = InitialDeviceImage();
  image.system.setLocation("FROM FILE   ");
  image.zones[5].setLocation("FILE ZONE");
  std::string file;
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    const BlockArea area = ImageBlockArea(image, entry.readOperation);
    file.append(reinterpret_cast<const char*>(area.data), area.length);
  }
  const struct {
    const char* name;
    size_t bytes;
    bool asked;
  } kFiles[] = {
      {"whole file", SETUP_FILE_SIZE, false},
      {"the system block only", SYSTEM_PARAMS_SIZE, true},
  };
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    Restart();
    dos_files_test::WriteFile(dir / "site.cfg", file.substr(0, f.bytes));
    probe::Start();
    probe::Type(600, "\r");  // the one file of the list
    OpenSetupCommand();
    ASSERT_EQ(DeviceImage.system.location(), "FROM FILE   ");
    EXPECT_EQ(PendingKeys(), "f");

    const Bytes sent = RunSendSetup(f.asked ? "n" : "");

    EXPECT_EQ(question.appearances, f.asked ? 1 : 0);
    EXPECT_EQ(sent, f.asked ? Bytes() : TheThreeWrites());
    EXPECT_EQ(PendingKeys(), "k");
  }
}

// Each form makes its block known when it changes it; the other two blocks come from a read.
TEST_F(SendSetupQuestionTest, AValueChangedInAFormCountsAsKnown) {
  using edit_test::KeyScript;
  const struct {
    const char* name;
    BlockOperation block;
    void (*command)();
    std::function<void(KeyScript&)> keys;  // the form's keys up to its download question
    bool changed;
  } kForms[] = {
      {"system location", OP_WRITE_SYSTEM_PARAMS, EditSystemCommand,
       [](KeyScript& k) { k.Enter().Backspace().Type("X").Enter().Escape(); }, true},
      {"system location taken as it was", OP_WRITE_SYSTEM_PARAMS, EditSystemCommand,
       [](KeyScript& k) { k.Enter().Enter().Escape(); }, false},
      {"calibration factor", OP_WRITE_CAL_TABLE, EditCalibrationCommand,
       [](KeyScript& k) { k.Down().Enter().Backspace().Type("5").Enter().Escape().Wait(300); },
       true},
      {"calibration label only", OP_WRITE_CAL_TABLE, EditCalibrationCommand,
       [](KeyScript& k) { k.Enter().Escape().Wait(300); }, false},
      {"zone distance", OP_WRITE_ZONES, EditZonesCommand,
       [](KeyScript& k) {
         k.Enter().Down(7).Enter().Backspace(3).Type("123").Enter().Escape().Escape();
       },
       true},
      {"zone field left with Escape", OP_WRITE_ZONES, EditZonesCommand,
       [](KeyScript& k) { k.Enter().Down(7).Enter().Escape().Escape().Escape(); }, false},
  };
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    Restart();
    for (BlockOperation read : {OP_READ_SYSTEM_PARAMS, OP_READ_CAL_TABLE, OP_READ_ZONES}) {
      if (BLOCK_MAP[read].baseRegister != BLOCK_MAP[f.block].baseRegister) MarkBlockKnown(read);
    }
    const DeviceBlocks before = DeviceImage;
    probe::Start();
    KeyScript keys;
    f.keys(keys);
    keys.Type("n");  // the form's download question
    f.command();
    ASSERT_EQ(std::memcmp(&DeviceImage, &before, sizeof before) != 0, f.changed);
    ASSERT_TRUE(peer->SentBytes().empty()) << "the download was declined";
    EXPECT_EQ(PendingKeys(), "e");

    const Bytes sent = RunSendSetup(f.changed ? "" : "\r");

    EXPECT_EQ(question.appearances, f.changed ? 0 : 1);
    EXPECT_EQ(sent, f.changed ? TheThreeWrites() : Bytes());
  }
}

}  // namespace
