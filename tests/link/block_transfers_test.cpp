/*
 * Checks the block operations of the link from both ends: the bytes that reach a scripted serial
 * peer, and what changes in DeviceImage, on the screen and in the speaker's tone count. A test
 * scripts the peer's answers first, keyed to the total number of bytes sent, and then makes the
 * blocking call. Time is virtual, so time-outs and notices lasting seconds can be measured
 * closely. TextWatch and ScreenTimeline observe the screen at safe points during the call, because
 * a notice is gone again by the time it returns.
 */
#include "link/block_transfers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/block_transfers_test_support.h"
#include "link/modbus_transaction.h"
#include "pc/host/speaker.h"
#include "pc/serial_ports.h"
#include "tui/screen/text_output.h"

namespace {

using namespace link_test;

// At namespace scope so that the lambdas in kOperations can use it without a capture; a capturing
// lambda would not convert to a function pointer.
ClockSet gClock;

struct OperationCase {
  const char* name;
  LinkResult (*call)();
  uint8_t function;
  uint16_t reg;
  uint16_t length;
  uint8_t* (*block)();  // the block the operation moves
};

// Single zones have registers from 0x1201 up, so zone 15 is 0x1210; trend logs start at 48, so log
// 15 is 63. All zones together are 16 blocks of 78 bytes, 1248. The hold and service commands
// carry the status block as their data.
const OperationCase kOperations[] = {
    {"ReadSystemParams", [] { return ReadSystemParams(); }, 3, 16, 54,
     [] { return DeviceImage.system.bytes; }},
    {"WriteSystemParams", [] { return WriteSystemParams(); }, 16, 16, 54,
     [] { return DeviceImage.system.bytes; }},
    {"ReadStatus", [] { return ReadStatus(); }, 3, 17, 10, [] { return DeviceImage.status.bytes; }},
    {"ReadZones", [] { return ReadZones(); }, 3, 18, 1248,
     [] { return DeviceImage.zones[0].bytes; }},
    {"WriteZones", [] { return WriteZones(); }, 16, 18, 1248,
     [] { return DeviceImage.zones[0].bytes; }},
    {"WriteZone0", [] { return WriteZone(0); }, 16, 0x1201, 78,
     [] { return DeviceImage.zones[0].bytes; }},
    {"WriteZone15", [] { return WriteZone(15); }, 16, 0x1210, 78,
     [] { return DeviceImage.zones[15].bytes; }},
    {"ReadCalTable", [] { return ReadCalTable(); }, 3, 20, 174,
     [] { return DeviceImage.cal.bytes; }},
    {"WriteCalTable", [] { return WriteCalTable(); }, 16, 20, 174,
     [] { return DeviceImage.cal.bytes; }},
    {"WriteClock", [] { return WriteClock(gClock); }, 16, 21, 14, [] { return gClock.bytes; }},
    {"ReadSensorData", [] { return ReadSensorData(); }, 3, 22, 82,
     [] { return DeviceImage.sensors.bytes; }},
    {"SendReleaseHold", [] { return SendReleaseHold(); }, 16, 23, 10,
     [] { return DeviceImage.status.bytes; }},
    {"SendZoneHold", [] { return SendZoneHold(); }, 16, 24, 10,
     [] { return DeviceImage.status.bytes; }},
    {"ReadFaultLog", [] { return ReadFaultLog(); }, 3, 25, 302,
     [] { return DeviceImage.faultLog.bytes; }},
    {"ReadAlarmLog", [] { return ReadAlarmLog(); }, 3, 26, 582,
     [] { return DeviceImage.alarmLog.bytes; }},
    {"SendEnterService", [] { return SendEnterService(); }, 16, 27, 10,
     [] { return DeviceImage.status.bytes; }},
    {"SendReleaseService", [] { return SendReleaseService(); }, 16, 28, 10,
     [] { return DeviceImage.status.bytes; }},
    {"ReadTrendLog0", [] { return ReadTrendLog(0); }, 3, 48, 1502,
     [] { return DeviceImage.trendLog.bytes; }},
    {"ReadTrendLog15", [] { return ReadTrendLog(15); }, 3, 63, 1502,
     [] { return DeviceImage.trendLog.bytes; }},
};

// A flat copy of the whole image, so one comparison also catches a change outside the block being
// moved.
Bytes ImageBytes() {
  Bytes b(sizeof DeviceImage);
  std::memcpy(b.data(), &DeviceImage, sizeof DeviceImage);
  return b;
}

// Every byte of the image and of the clock block its own value; node 1.
void FillImage() {
  const Bytes fill = Pattern(sizeof DeviceImage, 3);
  std::memcpy(&DeviceImage, fill.data(), fill.size());
  // Must follow the copy, which overwrites the node address too; the expected frames are built for
  // node 1.
  DeviceImage.system.setNodeAddress(1);
  const Bytes clock = Pattern(sizeof gClock, 8);
  std::memcpy(gClock.bytes, clock.data(), clock.size());
}

using BlockTransfersTest = LinkTest;

TEST_F(BlockTransfersTest, EveryOperationSendsItsFrameAndMovesOnlyItsBlock) {
  for (const OperationCase& c : kOperations) {
    SCOPED_TRACE(c.name);
    // A new peer for each case starts its sent count at zero, so the answer can be keyed to the
    // length of this one request.
    peer = pc::AttachScriptedSerialPeer(0);
    FillImage();
    const Bytes before = ImageBytes();
    const uint32_t tones = pc::TonesSounded();
    const Bytes response = Pattern(c.length, 99);
    Bytes expectedRequest;
    if (c.function == 3) {
      expectedRequest = ReadRequest(1, c.reg, c.length);
      AnswerAt(expectedRequest.size(), ReadResponse(response));
    } else {
      // Built before the call from the block's present contents, so the frame is compared with
      // what the image held beforehand.
      expectedRequest = WriteRequest(1, c.reg, c.block(), c.length);
      AnswerAt(expectedRequest.size(), WriteResponse(c.reg, c.length));
    }

    EXPECT_EQ(c.call(), LINK_OK);
    EXPECT_EQ(peer->SentBytes(), expectedRequest);
    Bytes expectedImage = before;
    if (c.function == 3) {
      // Where the block lies inside the image. Only reads get here; WriteClock's block is outside
      // DeviceImage, and the subtraction would mean nothing for it.
      const size_t offset =
          static_cast<size_t>(c.block() - reinterpret_cast<uint8_t*>(&DeviceImage));
      std::copy(response.begin(), response.end(), expectedImage.begin() + offset);
    }
    EXPECT_TRUE(ImageBytes() == expectedImage) << "only a read's own block changes";
    EXPECT_EQ(pc::TonesSounded(), tones) << "no notice after success";
  }
}

TEST_F(BlockTransfersTest, SlaveAddressIsTakenFromTheImageAtEachCall) {
  DeviceImage.system.setNodeAddress(5);
  // A write frame is 6 header bytes, a byte count, the block and 2 CRC bytes: 6 + 1 + 54 + 2 = 63.
  AnswerAt(63, WriteResponse(16, 54, 5));
  EXPECT_EQ(WriteSystemParams(), LINK_OK);
  ASSERT_EQ(peer->SentBytes().size(), 63u);
  EXPECT_EQ(peer->SentBytes()[0], 5);

  // The monitor's own system block brings its node address, used from the next request on.
  Bytes system(DeviceImage.system.bytes, DeviceImage.system.bytes + 54);
  // Byte 8 of the system block is the node address.
  system[8] = 9;
  // The totals run on over the whole test: this 8-byte read request ends at byte 71 and still goes
  // to node 5. The next ends at 79 and goes to node 9, which the answer has just put into the
  // image.
  AnswerAt(63 + 8, ReadResponse(system, 5));
  EXPECT_EQ(ReadSystemParams(), LINK_OK);
  AnswerAt(63 + 8 + 8, ReadResponse(Bytes(10, 0), 9));
  EXPECT_EQ(ReadStatus(), LINK_OK);
  const Bytes sent = peer->SentBytes();
  ASSERT_EQ(sent.size(), 79u);
  EXPECT_EQ(Bytes(sent.begin() + 63, sent.begin() + 71), ReadRequest(5, 16, 54));
  EXPECT_EQ(Bytes(sent.begin() + 71, sent.end()), ReadRequest(9, 17, 10));
}

// With a node in the link rules (kvtctl's --node) the image's node address is data only.
TEST_F(BlockTransfersTest, TheRulesNodeIsAddressedWhateverTheImageSays) {
  KvtLink().rules = {7, false};
  DeviceImage.system.setNodeAddress(1);
  Bytes system(DeviceImage.system.bytes, DeviceImage.system.bytes + 54);
  // The answer carries a third address, different from both the rules' 7 and the image's 1, so the
  // checks below can tell which one is stored and which one is used.
  system[8] = 2;
  AnswerAt(8, ReadResponse(system, 7));
  EXPECT_EQ(ReadSystemParams(), LINK_OK);
  EXPECT_EQ(DeviceImage.system.nodeAddress(), 2);
  EXPECT_EQ(LinkNode(), 7);
  AnswerAt(16, ReadResponse(Bytes(10, 0), 7));
  EXPECT_EQ(ReadStatus(), LINK_OK);
  // With default rules LinkNode falls back to the image, where the read has stored 2.
  KvtLink().rules = {};
  EXPECT_EQ(LinkNode(), 2) << "kvt's rule: the image's node";
  const Bytes sent = peer->SentBytes();
  ASSERT_EQ(sent.size(), 16u);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 8), ReadRequest(7, 16, 54));
  EXPECT_EQ(Bytes(sent.begin() + 8, sent.end()), ReadRequest(7, 17, 10));
}

TEST_F(BlockTransfersTest, WithNoMonitorTheTimeOutNoticeStandsThreeSecondsAfterTwenty) {
  PutText("underneath", 14, 1, 7, 30);
  const std::string row7 = Row(7);
  const Bytes before = ImageBytes();
  // Column 26 is the first one inside the frame, whose left edge is at column 25. The watch has to
  // exist before the call, since it sees the screen only at safe points while it is registered.
  TextWatch notice(7, 26, "TIME OUT ERROR");
  ScreenTimeline timeline;
  const uint64_t t0 = pc::NowMs();
  // Late enough for the notice to be up, at 20350 ms at the latest, and well before its 3 s are
  // over.
  timeline.At(t0 + 20500, "notice");
  const uint32_t tones = pc::TonesSounded();

  EXPECT_EQ(ReadStatus(), LINK_TIMEOUT);

  EXPECT_EQ(peer->SentBytes(), Concat(ReadRequest(1, 17, 10), ReadRequest(1, 17, 10)))
      << "one retry";
  EXPECT_EQ(notice.appearances, 1);
  // Two attempts of 10 s each; the other 250 ms or so go to the pause before the retry and to
  // sending.
  EXPECT_NEAR(static_cast<double>(notice.firstMs - t0), 20250, 100);
  // The tone (9 ticks) and then 3 s.
  EXPECT_GE(notice.lastMs - notice.firstMs, 3000u);
  // Nine timer ticks of about 55 ms make some 495 ms, so with the 3 s wait roughly 100 ms of slack
  // remain.
  EXPECT_LE(notice.lastMs - notice.firstMs, 3600u);
  EXPECT_EQ(pc::TonesSounded(), tones + 1);
  EXPECT_EQ(pc::LastToneFrequency(), 500u);

  const Snapshot& shown = timeline.Get("notice");
  const uint8_t alert = Attribute(AlertColors);
  // 27 columns: an edge, the 14 characters of the text padded to 25, and an edge. The codes are
  // code page 437 line drawing characters.
  EXPECT_EQ(shown.Text(7, 25, 27), "\xB3TIME OUT ERROR           \xB3");
  EXPECT_EQ(shown.Text(6, 25, 2), "\xDA\xC4");
  EXPECT_EQ(shown.Text(8, 50, 2), "\xC4\xD9");
  for (int row = 6; row <= 8; ++row) {
    for (int col = 25; col <= 51; ++col) {
      EXPECT_EQ(shown.Attr(row, col), alert) << row << "," << col;
    }
  }
  EXPECT_EQ(Row(7), row7) << "the notice gives the screen back";
  EXPECT_TRUE(ImageBytes() == before);
}

// Failed reads leave their block as it was and show the message of their result.
TEST_F(BlockTransfersTest, FailedReadsKeepTheirBlockAndNameTheFault) {
  // The bit is flipped after the CRC was computed, in a data byte, so the frame keeps its length
  // and header and fails on the CRC alone. The "function 4" case is the reverse: its CRC is right
  // but its function is not the 3 that was asked for.
  Bytes badCrc = ReadResponse(Pattern(302, 1));
  badCrc[20] ^= 0x01;
  const struct {
    const char* name;
    Bytes response;  // to both attempts; empty: none
    LinkResult result;
    const char* message;
  } cases[] = {
      {"silent", {}, LINK_TIMEOUT, "TIME OUT ERROR"},
      {"bad CRC", badCrc, LINK_CRC_ERROR, "CRC ERROR"},
      {"function 4", ReadResponse(Pattern(302, 1), 1, 4), LINK_RESPONSE_ERROR, "RESPONSE ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer = pc::AttachScriptedSerialPeer(0);
    FillImage();
    const Bytes before = ImageBytes();
    if (!c.response.empty()) {
      // Read requests are 8 bytes, so the totals 8 and 16 answer the first attempt and the retry
      // with the same bad frame.
      AnswerAt(8, c.response);
      AnswerAt(16, c.response);
    }
    TextWatch notice(7, 26, c.message);
    EXPECT_EQ(ReadFaultLog(), c.result);
    EXPECT_EQ(notice.appearances, 1);
    EXPECT_TRUE(ImageBytes() == before);
  }
}

// Calls ReportLinkError directly, without a transfer, so the elapsed time is that of the notice
// alone.
TEST_F(BlockTransfersTest, NoticeTextsByResult) {
  const struct {
    LinkResult result;
    const char* message;  // null: no notice
  } cases[] = {
      {LINK_FUNCTION_ERROR, "FUNCTION ERROR"},
      {LINK_RESPONSE_ERROR, "RESPONSE ERROR"},
      {LINK_CRC_ERROR, "CRC ERROR"},
      {LINK_TIMEOUT, "TIME OUT ERROR"},
      {LINK_OK, nullptr},
      // Outside the table: a serial port status.
      {5, "SERIAL PORT ERROR"},
      {-5, "SERIAL PORT ERROR"},
  };
  PutText("the screen under the notice", 14, 1, 7, 26);
  const std::string row7 = Row(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const uint32_t tones = pc::TonesSounded();
    const uint64_t t0 = pc::NowMs();
    // A success has no message to look for, so the watch takes "NO ERROR" as a text that must not
    // appear.
    TextWatch notice(7, 26, c.message ? c.message : "NO ERROR");
    EXPECT_EQ(ReportLinkError(c.result), c.result);
    if (c.message) {
      EXPECT_EQ(notice.appearances, 1);
      EXPECT_EQ(pc::TonesSounded(), tones + 1);
      EXPECT_GE(pc::NowMs() - t0, 3000u);
    } else {
      EXPECT_EQ(notice.appearances, 0);
      EXPECT_EQ(pc::TonesSounded(), tones);
      EXPECT_EQ(pc::NowMs(), t0) << "returns at once";
    }
    EXPECT_EQ(Row(7), row7);
  }
}

TEST_F(BlockTransfersTest, ZoneOutsideItsRangeIsRefusedUnsent) {
  const Bytes before = ImageBytes();
  // One watch covers all four calls. It counts a new appearance only after the text has gone, so a
  // count of 4 also shows that each notice was removed before the next.
  TextWatch notice(7, 26, "FUNCTION ERROR");
  EXPECT_EQ(WriteZone(16), LINK_FUNCTION_ERROR);
  EXPECT_EQ(WriteZone(-1), LINK_FUNCTION_ERROR);
  EXPECT_EQ(ReadTrendLog(16), LINK_FUNCTION_ERROR);
  EXPECT_EQ(ReadTrendLog(-1), LINK_FUNCTION_ERROR);
  EXPECT_TRUE(peer->SentBytes().empty());
  EXPECT_EQ(notice.appearances, 4);
  EXPECT_TRUE(ImageBytes() == before);
}

TEST_F(BlockTransfersTest, WithoutMemoryForTheNoticeTheResultStillComesBack) {
  // Taken before allocations start to fail, for the comparison of the full screen afterwards.
  const std::vector<std::string> rows = [] {
    std::vector<std::string> r;
    for (int row = 0; row < 25; ++row) r.push_back(Row(row));
    return r;
  }();
  const long live = LiveAllocations();
  FailAllocations(1, true);
  TextWatch notice(7, 26, "CRC ERROR");
  EXPECT_EQ(ReportLinkError(LINK_CRC_ERROR), LINK_CRC_ERROR);
  // Ends the failures before the checks, with the same call the fixture makes in SetUp and
  // TearDown.
  FailAllocations(0, false);
  EXPECT_EQ(notice.appearances, 0);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(Row(row), rows[row]) << row;
  // Nothing obtained on the way to the failed notice may stay allocated.
  EXPECT_EQ(LiveAllocations(), live);
}

TEST_F(BlockTransfersTest, OpenLinkSetsUpTheChosenPort) {
  // The fixture has already opened the link on COM1. Its peer stays attached there, which lets the
  // test show later that COM1 receives nothing.
  CloseLink();
  // Attached before OpenLink, so that the peer records the line settings made while the port is
  // opened.
  pc::ScriptedSerialPeer* com2 = pc::AttachScriptedSerialPeer(1);
  ASSERT_NE(com2, nullptr);
  EXPECT_EQ(OpenLink(1), SERIAL_OK);
  EXPECT_EQ(KvtLink().port, 1);
  const SerialPort& port = gSerialPorts[1];
  EXPECT_TRUE(port.isOpen);
  EXPECT_EQ(port.bufferLast, 1600);
  EXPECT_EQ(port.highWater, 1550);
  EXPECT_EQ(port.lowWater, 100);
  EXPECT_EQ(port.flowMode, SERIAL_FLOW_NONE);
  ASSERT_FALSE(com2->Configurations().empty());
  // The last settings recorded are the ones in force once OpenLink has returned.
  const pc::LineSettings line = com2->Configurations().back();
  EXPECT_EQ(line.baud, 19200u);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.parity, 'N');
  EXPECT_EQ(line.stopBits, 1);

  // Scripted on com2 itself, because AnswerAt would script the fixture's peer on COM1.
  com2->ReplyAfter(8, {{5, ReadResponse(Pattern(10, 4))}});
  EXPECT_EQ(ReadStatus(), LINK_OK);
  EXPECT_EQ(com2->SentBytes(), ReadRequest(1, 17, 10));
  EXPECT_TRUE(peer->SentBytes().empty()) << "nothing on COM1";

  CloseLink();
  EXPECT_FALSE(gSerialPorts[1].isOpen);
}

}  // namespace
