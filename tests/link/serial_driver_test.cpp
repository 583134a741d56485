#include "link/serial_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "hooks/serial_scripted.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/ports.h"
#include "pc/safe_point.h"
#include "support/test_machine.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

std::vector<uint8_t> Pattern(int n, int from = 0) {
  std::vector<uint8_t> v;
  for (int i = from; i < from + n; ++i) v.push_back(static_cast<uint8_t>(i * 7 + 1));
  return v;
}

class SerialDriverTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    peer = pc::AttachScriptedSerialPeer(0);
    peer2 = pc::AttachScriptedSerialPeer(1);
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(peer2, nullptr);
  }
  void TearDown() override {
    for (int port = 0; port < SERIAL_PORT_COUNT; ++port) {
      SerialClose(port);
      gSerialPorts[port] = SerialPortDefaults(port);
    }
    HeadlessTest::TearDown();
  }

  // Opens port 0 as the link does, with the given flow control.
  static void OpenLinkPort(uint16_t flowMode = SERIAL_FLOW_NONE, int16_t bufferLast = 1600,
                           int16_t highWater = 1550, int16_t lowWater = 100) {
    SerialSetBuffer(0, bufferLast, highWater, lowWater);
    SerialSetFlowControl(0, flowMode);
    uint16_t status = 99;
    SerialOpen(0, 19200, 0, 1, 8, status);
    ASSERT_EQ(status, SERIAL_OK);
  }

  // Every byte waiting in the buffer, until the first status that is not SERIAL_OK.
  static std::vector<uint8_t> ReadAll(int port, uint16_t* lastStatus = nullptr) {
    std::vector<uint8_t> got;
    uint16_t status = SERIAL_OK;
    while (true) {
      uint8_t b = 0;
      SerialReadByte(port, b, status);
      if (status != SERIAL_OK) break;
      got.push_back(b);
    }
    if (lastStatus) *lastStatus = status;
    return got;
  }

  pc::ScriptedSerialPeer* peer = nullptr;
  pc::ScriptedSerialPeer* peer2 = nullptr;
};

TEST_F(SerialDriverTest, OpenChecksItsArgumentsAndTheLastFailingCheckWins) {
  struct Case {
    int port;
    uint16_t baud;
    int16_t parity, stopBits, dataBits;
    uint16_t expected;
  };
  const Case cases[] = {
      {0, 38400, 0, 1, 8, SERIAL_BAD_BAUD},      {2, 38400, 0, 1, 8, SERIAL_BAD_PORT},
      {0, 19200, 2, 1, 8, SERIAL_BAD_PARITY},    {0, 19200, 0, 3, 8, SERIAL_BAD_STOP_BITS},
      {0, 19200, 0, 1, 6, SERIAL_BAD_DATA_BITS}, {0, 19200, 0, 0, 9, SERIAL_BAD_STOP_BITS},
      {0, 9601, 4, 1, 8, SERIAL_BAD_BAUD},       {-1, 19200, 0, 1, 8, SERIAL_BAD_PORT},
      {0, 19200, 2, 3, 6, SERIAL_BAD_PARITY},
  };
  const pc::FarAddress vector = pc::GetVector(0x0C);
  const uint8_t mask = pc::InPort(0x21);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "port " << c.port << " baud " << c.baud << " parity " << c.parity << " stop "
                 << c.stopBits << " data " << c.dataBits);
    uint16_t status = 0;
    SerialOpen(c.port, c.baud, c.parity, c.stopBits, c.dataBits, status);
    EXPECT_EQ(status, c.expected);
  }
  // Nothing changed.
  EXPECT_EQ(gSerialPorts[0].isOpen, 0);
  EXPECT_EQ(pc::GetVector(0x0C), vector);
  EXPECT_EQ(pc::InPort(0x21), mask);
  EXPECT_TRUE(peer->Configurations().empty());
}

TEST_F(SerialDriverTest, LinkOpenSetsUp9600ThroughTheBiosThenTheDivisorFor19200) {
  const pc::FarAddress biosVector = pc::GetVector(0x0C);
  OpenLinkPort();
  // The BIOS byte 0xE3 (9600, no parity, 1 stop bit, 8 data bits), then divisor 6.
  ASSERT_EQ(peer->Configurations().size(), 2u);
  const pc::LineSettings bios = peer->Configurations()[0];
  EXPECT_EQ(bios.baud, 9600u);
  EXPECT_EQ(bios.dataBits, 8);
  EXPECT_EQ(bios.parity, 'N');
  EXPECT_EQ(bios.stopBits, 1);
  const pc::LineSettings line = peer->Configurations()[1];
  EXPECT_EQ(line.baud, 19200u);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.parity, 'N');
  EXPECT_EQ(line.stopBits, 1);

  EXPECT_EQ(pc::InPort(kCom1 + 3), 0x03);
  pc::OutPort(kCom1 + 3, 0x83);
  EXPECT_EQ(pc::InPort(kCom1), 6);
  EXPECT_EQ(pc::InPort(kCom1 + 1), 0);
  pc::OutPort(kCom1 + 3, 0x03);
  EXPECT_EQ(pc::InPort(kCom1 + 1), 0x01) << "interrupt on received data only";
  EXPECT_EQ(pc::InPort(kCom1 + 4), 0x0B);
  EXPECT_TRUE(peer->Dtr() && peer->Rts());
  EXPECT_EQ(pc::InPort(0x21) & 0x10, 0) << "IRQ 4 enabled";
  EXPECT_NE(pc::HandlerAt(pc::GetVector(0x0C)), nullptr);
  EXPECT_EQ(gSerialPorts[0].savedVector, biosVector);
  EXPECT_EQ(gSerialPorts[0].lsrPort, kCom1 + 5);
  EXPECT_EQ(gSerialPorts[0].isOpen, 1);
  EXPECT_EQ(gSerialPorts[0].mayTransmit, 1);
}

TEST_F(SerialDriverTest, ReceivedBytesReachTheBufferThroughTheHandler) {
  OpenLinkPort();
  peer->ArriveAt(pc::NowMs() + 3, {0x01, 0x03, 0x36});
  uint16_t status = 0;
  uint8_t b = 0;
  SerialReadByte(0, b, status);
  EXPECT_EQ(status, SERIAL_NO_BYTE) << "never waits";
  pc::Delay(3);
  EXPECT_EQ(ReadAll(0, &status), (std::vector<uint8_t>{0x01, 0x03, 0x36}));
  EXPECT_EQ(status, SERIAL_NO_BYTE);
}

// Counts the interrupts of the driver's handler, which it calls.
pc::InterruptHandler gDriverHandler = nullptr;
int gDriverInterrupts = 0;
void CountingHandler() {
  ++gDriverInterrupts;
  gDriverHandler();
}

TEST_F(SerialDriverTest, RunsAreReadAcrossTheRingsEndAsByteByByte) {
  struct Case {
    const char* name;
    int before;  // bytes read one by one first, so that the run starts there
    int arrive;  // then arriving
    int max;     // the most one call takes
  } cases[] = {
      {"within the ring", 0, 40, 100},
      {"across its end", 15, 30, 100},
      {"fewer than have come", 15, 30, 7},
      {"exactly the whole ring", 10, 21, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLinkPort(SERIAL_FLOW_NONE, 20, 18, 2);  // a ring of 21 bytes
    peer->ArriveAt(pc::NowMs(), Pattern(c.before, 100));
    pc::SafePoint();
    ReadAll(0);
    const std::vector<uint8_t> sent = Pattern(std::min(c.arrive, 21));
    peer->ArriveAt(pc::NowMs(), sent);
    pc::SafePoint();
    std::vector<uint8_t> got;
    uint16_t status = 99;
    for (uint8_t run[64]; got.size() < sent.size();) {
      const int n = SerialReadBytes(0, run, c.max, status);
      ASSERT_EQ(status, SERIAL_OK);
      ASSERT_GT(n, 0);
      ASSERT_LE(n, c.max);
      got.insert(got.end(), run, run + n);
    }
    EXPECT_EQ(got, sent);
    uint8_t none[4];
    EXPECT_EQ(SerialReadBytes(0, none, 4, status), 0);
    EXPECT_EQ(status, SERIAL_NO_BYTE);
    SerialClose(0);
  }
  // Bytes beyond the ring: the overflow holds, as for single bytes.
  OpenLinkPort(SERIAL_FLOW_NONE, 20, 18, 2);
  peer->ArriveAt(pc::NowMs(), Pattern(30));
  pc::SafePoint();
  uint8_t run[64];
  uint16_t status = 99;
  EXPECT_EQ(SerialReadBytes(0, run, 64, status), 0);
  EXPECT_EQ(status, SERIAL_OVERFLOW);
}

TEST_F(SerialDriverTest, A16550sFifoIsUsedAndEmptiedInOneInterruptPerArrival) {
  OpenLinkPort();
  EXPECT_EQ(pc::InPort(kCom1 + 2) & 0xC0, 0xC0) << "the FIFOs are on";
  gDriverHandler = pc::HandlerAt(pc::GetVector(0x0C));
  ASSERT_NE(gDriverHandler, nullptr);
  gDriverInterrupts = 0;
  pc::SetVector(0x0C, pc::HandlerAddress(CountingHandler));
  const std::vector<uint8_t> response = Pattern(250);
  peer->ArriveAt(pc::NowMs() + 1, response);
  pc::Delay(1);
  EXPECT_EQ(ReadAll(0), response);
  EXPECT_EQ(gDriverInterrupts, 1);
  pc::SetVector(0x0C, pc::HandlerAddress(gDriverHandler));
  SerialClose(0);
  EXPECT_EQ(pc::InPort(kCom1 + 2) & 0xC0, 0) << "off again after the close";
}

TEST_F(SerialDriverTest, ABytePendingAtOpenIsNotMissed) {
  // Arrived before the open: the open's own read of RBR discards one; the next is taken by the
  // handler because the record is ready before the interrupt is enabled.
  peer->ArriveAt(pc::NowMs(), {0xAA, 0x55});
  pc::SafePoint();
  OpenLinkPort();
  pc::SafePoint();
  EXPECT_EQ(ReadAll(0), std::vector<uint8_t>{0x55});
}

TEST_F(SerialDriverTest, RingWrapsAtBufferLastAndOverflowHoldsUntilFlush) {
  OpenLinkPort();
  const std::vector<uint8_t> first = Pattern(1601);
  peer->ArriveAt(pc::NowMs(), first);
  pc::SafePoint();
  SerialPort& p = gSerialPorts[0];
  EXPECT_EQ(p.buffer[1600], first[1600]) << "the 1601st byte lands at index 1600";
  EXPECT_EQ(p.head, 0);
  EXPECT_EQ(p.count, 1601);
  peer->ArriveAt(pc::NowMs(), {0xEE});
  pc::SafePoint();
  EXPECT_EQ(p.buffer[0], 0xEE) << "and the next at index 0";
  EXPECT_EQ(p.head, 1);

  for (int i = 0; i < 3; ++i) {
    uint8_t b = 0;
    uint16_t status = 0;
    SerialReadByte(0, b, status);
    EXPECT_EQ(status, SERIAL_OVERFLOW);
  }
  SerialFlush(0);
  uint16_t status = 0;
  EXPECT_TRUE(ReadAll(0, &status).empty());
  EXPECT_EQ(status, SERIAL_NO_BYTE);
}

TEST_F(SerialDriverTest, AFullBufferIsReadInFull) {
  OpenLinkPort();
  const std::vector<uint8_t> bytes = Pattern(1601);
  peer->ArriveAt(pc::NowMs(), bytes);
  pc::SafePoint();
  ASSERT_EQ(gSerialPorts[0].head, gSerialPorts[0].tail);
  uint16_t status = 0;
  EXPECT_EQ(ReadAll(0, &status), bytes);
  EXPECT_EQ(status, SERIAL_NO_BYTE);
}

TEST_F(SerialDriverTest, SoftwareFlowControl) {
  OpenLinkPort(SERIAL_FLOW_SOFTWARE);
  peer->ArriveAt(pc::NowMs(), {0x41, 0x13, 0x42});
  pc::SafePoint();
  EXPECT_EQ(ReadAll(0), (std::vector<uint8_t>{0x41, 0x42})) << "XOFF never reaches the buffer";
  EXPECT_EQ(gSerialPorts[0].mayTransmit, 0);

  // Stopped by XOFF and no XON: the write gives up after 5000 ms.
  uint64_t start = pc::NowMs();
  uint16_t status = 0;
  SerialWriteByte(0, 0x01, status);
  EXPECT_EQ(status, SERIAL_WRITE_TIMEOUT);
  EXPECT_GE(pc::NowMs() - start, 5000u);
  EXPECT_LE(pc::NowMs() - start, 5010u);
  EXPECT_TRUE(peer->SentBytes().empty());

  // XON 1.2 s into the wait: the byte goes out then, and XON is not stored either.
  start = pc::NowMs();
  peer->ArriveAt(start + 1200, {0x11});
  SerialWriteByte(0, 0x01, status);
  EXPECT_EQ(status, SERIAL_OK);
  ASSERT_EQ(peer->SentLog().size(), 1u);
  EXPECT_GE(peer->SentLog()[0].atMs, start + 1200);
  EXPECT_LE(peer->SentLog()[0].atMs, start + 1205);
  EXPECT_TRUE(ReadAll(0).empty());
}

TEST_F(SerialDriverTest, SoftwareFlowControlStopsAndReleasesTheSender) {
  OpenLinkPort(SERIAL_FLOW_SOFTWARE, 99, 50, 10);
  peer->ArriveAt(pc::NowMs(), Pattern(51));
  pc::SafePoint();
  EXPECT_EQ(peer->SentBytes(), std::vector<uint8_t>{0x13}) << "XOFF when count passes 50";
  EXPECT_EQ(gSerialPorts[0].senderStopped, 1);
  uint8_t b = 0;
  uint16_t status = 0;
  for (int i = 0; i < 41; ++i) SerialReadByte(0, b, status);
  EXPECT_EQ(gSerialPorts[0].count, 10);
  EXPECT_EQ(peer->SentBytes().size(), 1u) << "10 is not below the low-water mark";
  SerialReadByte(0, b, status);
  EXPECT_EQ(peer->SentBytes(), (std::vector<uint8_t>{0x13, 0x11}));
  EXPECT_EQ(gSerialPorts[0].senderStopped, 0);
  EXPECT_EQ(gSerialPorts[0].xonStatus, SERIAL_OK);
}

TEST_F(SerialDriverTest, FlushReleasesAStoppedSender) {
  OpenLinkPort(SERIAL_FLOW_SOFTWARE, 99, 50, 10);
  peer->ArriveAt(pc::NowMs(), Pattern(60));
  pc::SafePoint();
  ASSERT_EQ(gSerialPorts[0].senderStopped, 1);
  peer->ClearSent();
  SerialFlush(0);
  EXPECT_EQ(peer->SentBytes(), std::vector<uint8_t>{0x11});
  EXPECT_EQ(gSerialPorts[0].senderStopped, 0);
}

TEST_F(SerialDriverTest, HardwareFlowControl) {
  OpenLinkPort(SERIAL_FLOW_HARDWARE, 99, 50, 10);
  peer->ArriveAt(pc::NowMs(), Pattern(51));
  pc::SafePoint();
  EXPECT_FALSE(peer->Rts()) << "RTS dropped above the high-water mark";
  EXPECT_TRUE(peer->Dtr());
  uint8_t b = 0;
  uint16_t status = 0;
  for (int i = 0; i < 42; ++i) SerialReadByte(0, b, status);
  EXPECT_TRUE(peer->Rts()) << "raised again below the low-water mark";

  // Without CTS the transmitter may not send: status 8 after 5000 tries.
  peer->SetModemLines(pc::MODEM_DSR | pc::MODEM_DCD);
  const uint64_t start = pc::NowMs();
  SerialWriteByte(0, 0x01, status);
  EXPECT_EQ(status, SERIAL_WRITE_TIMEOUT);
  EXPECT_GE(pc::NowMs() - start, 5000u);
  peer->SetModemLines(pc::MODEM_CTS | pc::MODEM_DSR);
  SerialWriteByte(0, 0x02, status);
  EXPECT_EQ(status, SERIAL_OK);
  EXPECT_EQ(peer->SentBytes(), std::vector<uint8_t>{0x02});
}

TEST_F(SerialDriverTest, AClosedPortAnswersNotOpenAtOnce) {
  for (int port : {0, 1, 2, -1}) {
    SCOPED_TRACE(port);
    const uint64_t start = pc::NowMs();
    uint16_t status = 0;
    SerialWriteByte(port, 0x01, status);
    EXPECT_EQ(status, SERIAL_NOT_OPEN);
    uint8_t b = 0;
    SerialReadByte(port, b, status);
    EXPECT_EQ(status, SERIAL_NOT_OPEN);
    EXPECT_EQ(pc::NowMs(), start);
  }
  EXPECT_TRUE(peer->SentBytes().empty());
}

TEST_F(SerialDriverTest, CloseRestoresTheVectorAndTheMaskAndStopsReception) {
  pc::OutPort(0x21, pc::InPort(0x21) | 0x18);  // both serial lines masked
  const uint8_t maskBefore = pc::InPort(0x21);
  const pc::FarAddress vectorBefore = pc::GetVector(0x0C);
  OpenLinkPort();
  peer->ArriveAt(pc::NowMs(), {0x01});
  pc::SafePoint();
  uint16_t status = 0;
  uint8_t b = 0;
  SerialReadByte(0, b, status);
  ASSERT_EQ(status, SERIAL_OK);

  SerialClose(0);
  EXPECT_EQ(pc::GetVector(0x0C), vectorBefore);
  EXPECT_EQ(pc::InPort(0x21), maskBefore);
  EXPECT_EQ(pc::InPort(kCom1 + 1), 0);
  EXPECT_EQ(pc::InPort(kCom1 + 4), 0);
  EXPECT_FALSE(peer->Dtr() || peer->Rts());
  EXPECT_EQ(gSerialPorts[0].buffer, nullptr);

  peer->ArriveAt(pc::NowMs(), {0x02});
  pc::SafePoint();
  pc::SafePoint();
  EXPECT_EQ(gSerialPorts[0].lastByte, 0x01) << "the handler did not run";
  EXPECT_TRUE(pc::InPort(kCom1 + 5) & 0x01) << "the byte waits in the UART";
  SerialReadByte(0, b, status);
  EXPECT_EQ(status, SERIAL_NOT_OPEN);
}

TEST_F(SerialDriverTest, ClosingOnePortLeavesTheOtherPortsLineAlone) {
  pc::OutPort(0x21, pc::InPort(0x21) | 0x18);
  OpenLinkPort();
  SerialSetBuffer(1, 1600, 1550, 100);
  SerialSetFlowControl(1, SERIAL_FLOW_NONE);
  uint16_t status = 0;
  SerialOpen(1, 9600, 0, 1, 8, status);
  ASSERT_EQ(status, SERIAL_OK);
  EXPECT_EQ(pc::InPort(0x21) & 0x18, 0);

  SerialClose(0);
  EXPECT_EQ(pc::InPort(0x21) & 0x18, 0x10) << "COM1's line masked again, COM2's still enabled";
  peer2->ArriveAt(pc::NowMs(), {0x42});
  pc::SafePoint();
  EXPECT_EQ(ReadAll(1), std::vector<uint8_t>{0x42});
  SerialClose(1);
  EXPECT_EQ(pc::InPort(0x21) & 0x18, 0x18);
}

TEST_F(SerialDriverTest, ABufferThatCannotBeAllocatedFailsTheOpenAndChangesNothing) {
  const pc::FarAddress vector = pc::GetVector(0x0C);
  const uint8_t mask = pc::InPort(0x21);
  SerialSetBuffer(0, -1, 0, 0);
  uint16_t status = 0;
  SerialOpen(0, 19200, 0, 1, 8, status);
  EXPECT_EQ(status, SERIAL_NO_BUFFER);
  EXPECT_EQ(gSerialPorts[0].isOpen, 0);
  EXPECT_EQ(pc::GetVector(0x0C), vector);
  EXPECT_EQ(pc::InPort(0x21), mask);
  EXPECT_TRUE(peer->Configurations().empty());
}

TEST_F(SerialDriverTest, ReopeningAndResizingAnOpenPortKeepTheOriginalVector) {
  const pc::FarAddress biosVector = pc::GetVector(0x0C);
  OpenLinkPort();
  OpenLinkPort(SERIAL_FLOW_NONE, 200, 150, 10);  // SerialSetBuffer and SerialOpen again
  EXPECT_EQ(gSerialPorts[0].savedVector, biosVector);
  peer->ArriveAt(pc::NowMs(), Pattern(201));
  pc::SafePoint();
  EXPECT_EQ(gSerialPorts[0].head, 0) << "the new size is in force";
  SerialClose(0);
  EXPECT_EQ(pc::GetVector(0x0C), biosVector);
}

}  // namespace
