// The link's frames against libmodbus, an independent Modbus RTU implementation, over a pty:
// libmodbus as the master against a block slave whose frames use this program's CRC, and the
// program's Transact (driver, UART, tty backend) against libmodbus receiving and checking the
// requests. libmodbus frames standard Modbus, so only what it can carry is exchanged: reads of
// blocks shorter than 256 bytes (its response byte count is one byte) and writes that fit its
// 253-byte PDU. Built only where libmodbus is (KVT_HAVE_LIBMODBUS).
#ifdef KVT_HAVE_LIBMODBUS

#include <gtest/gtest.h>
#include <modbus.h>

#include <atomic>
#include <thread>
#include <vector>

#include "link/libmodbus_peer_support.h"
#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "pc/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Block(size_t n, int seed) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(i * 31 + seed));
  return b;
}

struct BlockCase {
  const char* name;
  uint16_t reg;
  size_t length;
};
// The blocks of the map that standard frames can carry.
constexpr BlockCase kReadBlocks[] = {{"system parameters", 16, 54},
                                     {"status", 17, 10},
                                     {"calibration table", 20, 174},
                                     {"sensor data", 22, 82}};
constexpr BlockCase kWriteBlocks[] = {{"system parameters", 16, 54},
                                      {"one zone", 0x1201, 78},
                                      {"calibration table", 20, 174},
                                      {"clock", 21, 14},
                                      {"zone hold", 24, 10}};

class LibmodbusMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.master, 0);
    ctx = modbus_new_rtu(pty.slave.c_str(), 19200, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    modbus_set_slave(ctx, 1);  // libmodbus takes only answers from the slave it talks to
    modbus_set_response_timeout(ctx, 2, 0);
  }
  void TearDown() override {
    if (ctx) {
      modbus_close(ctx);
      modbus_free(ctx);
    }
  }
  link_peer::Pty pty;
  LinkSession session;  // COM1, with kvt's rules
  modbus_t* ctx = nullptr;
};

TEST_F(LibmodbusMasterTest, ReadsTheBlocksFromASlaveFramedWithOurCrc) {
  link_peer::BlockSlave slave(pty.master, 1, false);
  for (const BlockCase& c : kReadBlocks) {
    SCOPED_TRACE(c.name);
    const Bytes block = Block(c.length, c.reg);
    slave.SetBlock(c.reg, block);
    const uint8_t request[] = {1,
                               3,
                               static_cast<uint8_t>(c.reg >> 8),
                               static_cast<uint8_t>(c.reg),
                               static_cast<uint8_t>(c.length >> 8),
                               static_cast<uint8_t>(c.length)};
    ASSERT_EQ(modbus_send_raw_request(ctx, request, sizeof request), 8);
    uint8_t response[MODBUS_RTU_MAX_ADU_LENGTH];
    // libmodbus checks the length and our CRC, and gives the whole frame.
    const int n = modbus_receive_confirmation(ctx, response);
    ASSERT_EQ(n, static_cast<int>(c.length + 5)) << modbus_strerror(errno);
    EXPECT_EQ(response[0], 1);
    EXPECT_EQ(response[1], 3);
    EXPECT_EQ(response[2], c.length);
    EXPECT_EQ(Bytes(response + 3, response + 3 + c.length), block);
  }
  EXPECT_EQ(slave.BadFrames(), 0) << "every libmodbus CRC passed our check";
}

TEST_F(LibmodbusMasterTest, WritesTheBlocksWithAZeroByteCount) {
  link_peer::BlockSlave slave(pty.master, 1, false);
  for (const BlockCase& c : kWriteBlocks) {
    SCOPED_TRACE(c.name);
    const Bytes block = Block(c.length, c.reg + 1);
    Bytes request{1,
                  16,
                  static_cast<uint8_t>(c.reg >> 8),
                  static_cast<uint8_t>(c.reg),
                  static_cast<uint8_t>(c.length >> 8),
                  static_cast<uint8_t>(c.length),
                  0};
    request.insert(request.end(), block.begin(), block.end());
    ASSERT_EQ(modbus_send_raw_request(ctx, request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size() + 2));
    uint8_t response[MODBUS_RTU_MAX_ADU_LENGTH];
    const int n = modbus_receive_confirmation(ctx, response);
    ASSERT_EQ(n, 8) << modbus_strerror(errno);
    EXPECT_EQ(Bytes(response, response + 6), Bytes(request.begin(), request.begin() + 6));
    EXPECT_EQ(slave.Block(c.reg), block);
  }
  EXPECT_EQ(slave.BadFrames(), 0);
}

// The program on the host clock with COM1 on the pty; libmodbus as the slave on its other end.
class TransactAgainstLibmodbusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.master, 0);
    pc::MachineOptions options;
    options.headless = true;
    options.com1 = pty.slave;
    std::string error;
    ASSERT_TRUE(pc::StartMachine(options, &error)) << error;
    SerialSetBuffer(0, 1600, 1550, 100);
    SerialSetFlowControl(0, SERIAL_FLOW_NONE);
    uint16_t status = 99;
    SerialOpen(0, 19200, 0, 1, 8, status);
    ASSERT_EQ(status, SERIAL_OK);
    ctx = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    modbus_set_socket(ctx, pty.master);  // serve on the pty's master side
    modbus_set_slave(ctx, 1);
  }
  void TearDown() override {
    SerialClose(0);
    gSerialPorts[0] = SerialPortDefaults(0);
    pc::StopMachine();
    if (ctx) modbus_free(ctx);  // the descriptor belongs to the pty
  }
  link_peer::Pty pty;
  LinkSession session;  // COM1, with kvt's rules
  modbus_t* ctx = nullptr;
};

TEST_F(TransactAgainstLibmodbusTest, LibmodbusAcceptsOurReadRequestsAndWeItsResponses) {
  std::atomic<int> answered{0};
  std::thread server([&] {
    modbus_set_indication_timeout(ctx, 5, 0);
    for (const BlockCase& c : kReadBlocks) {
      uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
      // libmodbus takes the frame only with a right CRC and the expected length.
      const int n = modbus_receive(ctx, request);
      if (n != 8 || request[1] != 3 || (request[2] << 8 | request[3]) != c.reg ||
          (request[4] << 8 | request[5]) != static_cast<int>(c.length)) {
        return;
      }
      Bytes response{1, 3, static_cast<uint8_t>(c.length)};
      const Bytes block = Block(c.length, c.reg);
      response.insert(response.end(), block.begin(), block.end());
      if (modbus_send_raw_request(ctx, response.data(), static_cast<int>(response.size())) < 0) {
        return;
      }
      ++answered;
    }
  });
  for (const BlockCase& c : kReadBlocks) {
    SCOPED_TRACE(c.name);
    Bytes data(c.length, 0);
    EXPECT_EQ(Transact(session, 1, 3, c.reg, data.data(), static_cast<int>(c.length)), LINK_OK);
    EXPECT_EQ(data, Block(c.length, c.reg));
  }
  server.join();
  EXPECT_EQ(answered, static_cast<int>(std::size(kReadBlocks)));
}

}  // namespace

#endif  // KVT_HAVE_LIBMODBUS
