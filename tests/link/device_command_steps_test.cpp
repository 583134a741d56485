// The device commands' steps as both programs run them: the frames of each, the status read that
// only kvtctl asks of Release Hold, where the zone is asked, what ends a command early, and the
// words of each step.
#include "link/device_command_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/block_transfers_test_support.h"
#include "model/enumerations.h"

namespace {

using namespace link_test;

constexpr size_t kRead = 8;
constexpr size_t WriteOf(size_t length) { return 9 + length; }

Bytes StatusBytes(const StatusBlock& s) { return Bytes(s.bytes, s.bytes + STATUS_BLOCK_SIZE); }

// A status block whose every byte is its own.
StatusBlock StatusOf(int seed) {
  StatusBlock s;
  std::memcpy(s.bytes, Pattern(STATUS_BLOCK_SIZE, seed).data(), STATUS_BLOCK_SIZE);
  return s;
}

Bytes Frames(const std::vector<Bytes>& frames) {
  Bytes all;
  for (const Bytes& f : frames) all = Concat(all, f);
  return all;
}

class DeviceCommandStepsTest : public LinkTest {
 protected:
  // Runs the command with the zone given and the peer answering every request in order; the
  // blocks its steps went through the request in.
  DeviceCommandResult Run(DeviceCommand command, int zone, bool readStatusFirst,
                          std::vector<BlockOperation>* blocks = nullptr) {
    DeviceCommandRun run;
    run.chooseZone = [this, zone] {
      sentWhenChosen = peer->SentBytes().size();
      return zone;
    };
    run.readStatusFirst = readStatusFirst;
    run.clock = clock;
    if (blocks) {
      run.request = [blocks](BlockOperation block,
                             const std::function<LinkResult(LinkSession&)>& operation) {
        blocks->push_back(block);
        return operation(KvtLink());
      };
    }
    return RunDeviceCommand(command, run);
  }

  ClockSet clock{};
  size_t sentWhenChosen = ~size_t{0};
};

// The frames of each command with the status read first or not: only Release Hold has a read
// that the option adds (kvtctl's), the others read the same either way.
TEST_F(DeviceCommandStepsTest, FramesOfEachCommandWithAndWithoutTheStatusReadFirst) {
  const StatusBlock inImage = [] {
    StatusBlock s = StatusOf(1);
    s.setMode(MODE_HOLDING);
    s.setActiveZone(2);
    return s;
  }();
  const StatusBlock monitor = StatusOf(2);
  const struct Case {
    const char* what;
    DeviceCommand command;
    bool readStatusFirst;
    bool reads;  // the status is read before the write
    uint16_t reg;
    uint8_t mode, state, activeZone;  // state and zone 0xFF: as they were
    const char* notice;
  } cases[] = {
      {"Zone Hold", COMMAND_ZONE_HOLD, false, true, 24, MODE_HOLDING, 0xFF, 4, "HOLDING ZONE"},
      {"Zone Hold, read first", COMMAND_ZONE_HOLD, true, true, 24, MODE_HOLDING, 0xFF, 4,
       "HOLDING ZONE"},
      {"Release Hold as last read", COMMAND_RELEASE_HOLD, false, false, 23, MODE_SCANNING, 0xFF,
       0xFF, "HOLD RELEASED"},
      {"Release Hold, read first", COMMAND_RELEASE_HOLD, true, true, 23, MODE_SCANNING, 0xFF,
       0xFF, "HOLD RELEASED"},
      {"Enter Service", COMMAND_ENTER_SERVICE, false, true, 27, MODE_SERVICE, STATE_IDLE, 0xFF,
       "SERVICE MODE ENTERED"},
      {"Enter Service, read first", COMMAND_ENTER_SERVICE, true, true, 27, MODE_SERVICE,
       STATE_IDLE, 0xFF, "SERVICE MODE ENTERED"},
      {"Release Service", COMMAND_RELEASE_SERVICE, false, true, 28, MODE_SCANNING, STATE_PURGING,
       0xFF, "SERVICE MODE RELEASED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer = pc::AttachScriptedSerialPeer(0);
    DeviceImage.status = inImage;
    StatusBlock expected = c.reads ? monitor : inImage;
    expected.setMode(c.mode);
    if (c.state != 0xFF) expected.setState(c.state);
    if (c.activeZone != 0xFF) expected.setActiveZone(c.activeZone);
    const size_t read = c.reads ? kRead : 0;
    if (c.reads) AnswerAt(read, ReadResponse(StatusBytes(monitor)));
    AnswerAt(read + WriteOf(STATUS_BLOCK_SIZE), WriteResponse(c.reg, STATUS_BLOCK_SIZE));

    const DeviceCommandResult result = Run(c.command, 4, c.readStatusFirst);
    EXPECT_EQ(result.outcome, COMMAND_DONE);
    EXPECT_EQ(result.link, LINK_OK);
    Bytes frames = WriteRequest(1, c.reg, expected.bytes, STATUS_BLOCK_SIZE);
    if (c.reads) frames = Frames({ReadRequest(1, 17, STATUS_BLOCK_SIZE), frames});
    EXPECT_EQ(peer->SentBytes(), frames);
    EXPECT_EQ(StatusBytes(DeviceImage.status), StatusBytes(expected));
    EXPECT_STREQ(DeviceCommandRecipeOf(c.command).notice, c.notice);
  }
}

TEST_F(DeviceCommandStepsTest, SetClockWritesTheBlockItIsGiven) {
  for (uint8_t i = 0; i < CLOCK_SET_SIZE; ++i) clock.bytes[i] = static_cast<uint8_t>(i % 10);
  AnswerAt(WriteOf(CLOCK_SET_SIZE), WriteResponse(21, CLOCK_SET_SIZE));
  EXPECT_EQ(Run(COMMAND_SET_CLOCK, -1, true).outcome, COMMAND_DONE);
  EXPECT_EQ(peer->SentBytes(), WriteRequest(1, 21, clock.bytes, CLOCK_SET_SIZE));
  EXPECT_EQ(sentWhenChosen, ~size_t{0}) << "no zone asked";
  EXPECT_STREQ(DeviceCommandRecipeOf(COMMAND_SET_CLOCK).notice, "KVT DATE & TIME SET");
}

// Zone Hold asks the zone before it reads; Ack Alarm after the zones are read, so that the
// choice is made on the monitor's alarms; no zone (Escape, or none of the 16) ends the command
// with nothing more sent.
TEST_F(DeviceCommandStepsTest, TheZoneIsAskedWhereTheCommandNeedsItAndNoZoneEndsIt) {
  Bytes zones(ZONES_SIZE);
  std::memcpy(zones.data(), DeviceImage.zones, ZONES_SIZE);
  for (int zone : {-1, 16}) {
    SCOPED_TRACE(zone);
    peer = pc::AttachScriptedSerialPeer(0);
    EXPECT_EQ(Run(COMMAND_ZONE_HOLD, zone, false).outcome, COMMAND_NO_ZONE);
    EXPECT_EQ(sentWhenChosen, 0u);
    EXPECT_TRUE(peer->SentBytes().empty());

    peer = pc::AttachScriptedSerialPeer(0);
    AnswerAt(kRead, ReadResponse(zones));
    EXPECT_EQ(Run(COMMAND_ACK_ALARM, zone, false).outcome, COMMAND_NO_ZONE);
    EXPECT_EQ(sentWhenChosen, kRead) << "after the zones' read";
    EXPECT_EQ(peer->SentBytes(), ReadRequest(1, 18, ZONES_SIZE));
  }
}

TEST_F(DeviceCommandStepsTest, AckAlarmClearsTheChosenZonesAlarmOrSendsNothingMore) {
  DeviceBlocks monitor = DeviceImage;
  monitor.zones[2].setAlarmState(ALARM_SPILL);
  Bytes zones(ZONES_SIZE);
  std::memcpy(zones.data(), monitor.zones, ZONES_SIZE);

  AnswerAt(kRead, ReadResponse(zones));
  EXPECT_EQ(Run(COMMAND_ACK_ALARM, 1, false).outcome, COMMAND_NOTHING_TO_DO);
  EXPECT_EQ(peer->SentBytes(), ReadRequest(1, 18, ZONES_SIZE)) << "zone 2 is not in alarm";

  peer = pc::AttachScriptedSerialPeer(0);
  const StatusBlock status = StatusOf(3);
  AnswerAt(kRead, ReadResponse(zones));
  AnswerAt(kRead + WriteOf(ZONE_PARAMS_SIZE), WriteResponse(0x1203, ZONE_PARAMS_SIZE));
  AnswerAt(2 * kRead + WriteOf(ZONE_PARAMS_SIZE), ReadResponse(StatusBytes(status)));
  std::vector<BlockOperation> blocks;
  EXPECT_EQ(Run(COMMAND_ACK_ALARM, 2, false, &blocks).outcome, COMMAND_DONE);
  ZoneParams record = monitor.zones[2];
  record.setAlarmState(ALARM_NONE);
  EXPECT_EQ(peer->SentBytes(), Frames({ReadRequest(1, 18, ZONES_SIZE),
                                       WriteRequest(1, 0x1203, record.bytes, ZONE_PARAMS_SIZE),
                                       ReadRequest(1, 17, STATUS_BLOCK_SIZE)}));
  EXPECT_EQ(blocks, (std::vector<BlockOperation>{OP_READ_ZONES, OP_WRITE_ZONE, OP_READ_STATUS}));
  EXPECT_EQ(StatusBytes(DeviceImage.status), StatusBytes(status));
}

// A failed transfer ends the steps with its result; the image keeps what was changed for it.
TEST_F(DeviceCommandStepsTest, AFailedTransferEndsTheSteps) {
  DeviceImage.status.setMode(MODE_DIAGNOSTIC);
  std::vector<BlockOperation> blocks;
  DeviceCommandResult result = Run(COMMAND_RELEASE_HOLD, -1, true, &blocks);
  EXPECT_EQ(result.outcome, COMMAND_LINK_FAILED);
  EXPECT_EQ(result.link, LINK_TIMEOUT);
  EXPECT_EQ(blocks, std::vector<BlockOperation>{OP_READ_STATUS}) << "nothing written";
  EXPECT_EQ(DeviceImage.status.mode(), MODE_DIAGNOSTIC);

  peer = pc::AttachScriptedSerialPeer(0);
  AnswerAt(kRead, ReadResponse(StatusBytes(StatusOf(4))));
  blocks.clear();
  result = Run(COMMAND_ZONE_HOLD, 3, false, &blocks);
  EXPECT_EQ(result.outcome, COMMAND_LINK_FAILED);
  EXPECT_EQ(blocks, (std::vector<BlockOperation>{OP_READ_STATUS, OP_SEND_ZONE_HOLD}));
  EXPECT_EQ(DeviceImage.status.mode(), MODE_HOLDING) << "changed before the failed write";
  EXPECT_EQ(DeviceImage.status.activeZone(), 3);
}

// The words kvtctl shows while each step runs: those of Get Setup and Send Setup for the blocks
// they share.
TEST(DeviceCommandProgressTest, EveryStepHasItsWords) {
  const struct {
    BlockOperation block;
    const char* words;
  } cases[] = {
      {OP_READ_STATUS, "GETTING STATUS DATA ...."},
      {OP_READ_ZONES, "GETTING ZONE DATA ......"},
      {OP_WRITE_ZONE, "SENDING ZONE DATA........"},
      {OP_SEND_ZONE_HOLD, "SENDING ZONE HOLD ........"},
      {OP_SEND_RELEASE_HOLD, "SENDING HOLD RELEASE ....."},
      {OP_SEND_ENTER_SERVICE, "SENDING SERVICE MODE ....."},
      {OP_SEND_RELEASE_SERVICE, "SENDING SERVICE RELEASE .."},
      {OP_WRITE_CLOCK, "SENDING DATE & TIME ......"},
  };
  for (const auto& c : cases) EXPECT_STREQ(DeviceCommandProgress(c.block), c.words) << c.words;
  EXPECT_EQ(DeviceCommandProgress(OP_READ_TREND_LOG), nullptr);
  for (DeviceCommand command : {COMMAND_ZONE_HOLD, COMMAND_RELEASE_HOLD, COMMAND_ENTER_SERVICE,
                                COMMAND_RELEASE_SERVICE, COMMAND_SET_CLOCK, COMMAND_ACK_ALARM}) {
    for (const DeviceCommandStep& step : DeviceCommandRecipeOf(command).steps) {
      EXPECT_STREQ(step.message, DeviceCommandProgress(step.block));
    }
  }
}

}  // namespace
