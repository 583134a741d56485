#include "sim/modbus_slave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "model/enumerations.h"
#include "sim_test_support.h"

namespace {

using simtest::Bytes;
using simtest::Exchange;
using simtest::MakeMonitor;

// The monitor's bytes of a read operation's block.
Bytes BlockBytes(sim::Monitor& monitor, BlockOperation op, int zone) {
  sim::MonitorMemory& m = monitor.Memory();
  const uint8_t* p = nullptr;
  switch (op) {
    case OP_READ_SYSTEM_PARAMS:
      p = m.system.bytes;
      break;
    case OP_READ_STATUS:
      p = m.status.bytes;
      break;
    case OP_READ_ZONES:
      p = reinterpret_cast<const uint8_t*>(m.zones);
      break;
    case OP_READ_CAL_TABLE:
      p = m.cal.bytes;
      break;
    case OP_READ_SENSOR_DATA:
      p = m.sensors.bytes;
      break;
    case OP_READ_FAULT_LOG:
      p = m.faultLog.bytes;
      break;
    case OP_READ_ALARM_LOG:
      p = m.alarmLog.bytes;
      break;
    case OP_READ_TREND_LOG:
      p = m.trendLogs[zone].bytes;
      break;
    default:
      return {};
  }
  return Bytes(p, p + BLOCK_MAP[op].length);
}

TEST(ModbusSlave, ReadsAnswerNodeFunctionCountBlockAndCrc) {
  auto monitor = MakeMonitor();
  const struct {
    BlockOperation op;
    int zone;
  } cases[] = {{OP_READ_SYSTEM_PARAMS, 0}, {OP_READ_STATUS, 0},      {OP_READ_ZONES, 0},
               {OP_READ_CAL_TABLE, 0},     {OP_READ_SENSOR_DATA, 0}, {OP_READ_FAULT_LOG, 0},
               {OP_READ_ALARM_LOG, 0},     {OP_READ_TREND_LOG, 0},   {OP_READ_TREND_LOG, 15}};
  uint64_t now = 10;
  for (const auto& c : cases) {
    const BlockMapEntry& e = BLOCK_MAP[c.op];
    SCOPED_TRACE(e.name);
    const Bytes response = Exchange(*monitor, simtest::Read(e, c.zone), now);
    const Bytes block = BlockBytes(*monitor, c.op, c.zone);
    ASSERT_EQ(response.size(), e.length + 5u);
    EXPECT_EQ(response[0], 1);
    EXPECT_EQ(response[1], 3);
    EXPECT_EQ(response[2], e.length & 0xFF);
    EXPECT_EQ(Bytes(response.begin() + 3, response.end() - 2), block);
    EXPECT_TRUE(simtest::CrcRight(response));
    now += 5;  // within one tick of the dynamics, so the block has not moved on
  }
}

TEST(ModbusSlave, ReadOfSystemParamsFromTheProgramsExactRequest) {
  auto monitor = MakeMonitor();
  const Bytes request = {0x01, 0x03, 0x00, 0x10, 0x00, 0x36, 0xC4, 0x19};
  const Bytes response = Exchange(*monitor, request, 0);
  ASSERT_EQ(response.size(), 59u);
  EXPECT_EQ(response[2], 54);
  EXPECT_TRUE(simtest::CrcRight(response));
}

TEST(ModbusSlave, WritesAnswerTheEightByteEcho) {
  auto monitor = MakeMonitor();
  const uint8_t status[STATUS_BLOCK_SIZE] = {1, 0, 0, 2, 0, 0, 0, 0, 0, 0};
  const Bytes request = simtest::WriteRequest(1, REGISTER_ZONE_HOLD, status, sizeof status);
  ASSERT_EQ(request.size(), 19u);
  const Bytes response = Exchange(*monitor, request, 0);
  const Bytes expected = simtest::WithCrc(Bytes(request.begin(), request.begin() + 6));
  EXPECT_EQ(response, expected);
}

TEST(ModbusSlave, NoAnswerToAnotherNodeOrABadCrc) {
  auto monitor = MakeMonitor();
  Bytes badCrc = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  badCrc[6] ^= 0x01;
  const Bytes requests[] = {simtest::Read(BLOCK_MAP[OP_READ_STATUS], 0, 2),
                            simtest::Read(BLOCK_MAP[OP_READ_STATUS], 0, 0), badCrc};
  uint64_t now = 0;
  for (const Bytes& r : requests) {
    EXPECT_TRUE(Exchange(*monitor, r, now).empty());
    now += 1000;
  }
  EXPECT_EQ(monitor->Slave().RequestsSeen(), 0u);
  EXPECT_EQ(monitor->MsUntilTransmit(now), -1);
}

TEST(ModbusSlave, UnknownRegistersAndWrongLengthsGetException2) {
  auto monitor = MakeMonitor();
  const uint8_t zone[ZONE_PARAMS_SIZE] = {};
  const struct {
    const char* name;
    Bytes request;
    uint8_t function;
  } cases[] = {
      {"read of an unknown register", simtest::ReadRequest(1, 19, 10), 3},
      {"read of a command register", simtest::ReadRequest(1, REGISTER_ZONE_HOLD, 10), 3},
      {"read past the trend logs", simtest::ReadRequest(1, 64, 1502), 3},
      {"read with a wrong length", simtest::ReadRequest(1, REGISTER_SYSTEM_PARAMS, 53), 3},
      {"read of zero bytes", simtest::ReadRequest(1, REGISTER_STATUS, 0), 3},
      {"write of the status block", simtest::WriteRequest(1, REGISTER_STATUS, zone, 10), 16},
      {"write of one zone short", simtest::WriteRequest(1, REGISTER_ZONE, zone, 77), 16},
      {"write of a zone past 16", simtest::WriteRequest(1, REGISTER_ZONE + 16, zone, 78), 16},
  };
  uint64_t now = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes response = Exchange(*monitor, c.request, now);
    ASSERT_EQ(response.size(), 5u);
    EXPECT_EQ(response[0], 1);
    EXPECT_EQ(response[1], c.function + 128);
    EXPECT_EQ(response[2], 2);
    EXPECT_TRUE(simtest::CrcRight(response));
    now += 1000;
  }
}

TEST(ModbusSlave, FaultSwitchesShapeTheAnswer) {
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  const struct {
    const char* name;
    void (*set)(sim::SimOptions&);
    size_t answers;  // of three requests
    size_t length;   // of each answer
    bool crcRight;
    int function;  // −1: not checked
  } cases[] = {
      {"silent", [](sim::SimOptions& o) { o.silent = true; }, 0, 0, false, -1},
      {"bad CRC", [](sim::SimOptions& o) { o.badCrc = true; }, 3, 15, false, 3},
      {"wrong function", [](sim::SimOptions& o) { o.wrongFunction = true; }, 3, 15, true, 4},
      {"stop after 2", [](sim::SimOptions& o) { o.stopAfter = 2; }, 2, 15, true, 3},
      {"stop after 0", [](sim::SimOptions& o) { o.stopAfter = 0; }, 0, 0, false, -1},
      {"exception", [](sim::SimOptions& o) { o.exception = true; }, 3, 5, true, 0x83},
      {"noise", [](sim::SimOptions& o) { o.noise = 3; }, 3, 18, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimOptions options = simtest::Quick();
    c.set(options);
    auto monitor = MakeMonitor(options);
    size_t answers = 0;
    for (int i = 0; i < 3; ++i) {
      const Bytes response = Exchange(*monitor, request, 1000 * i);
      if (response.empty()) continue;
      ++answers;
      ASSERT_EQ(response.size(), c.length);
      EXPECT_EQ(simtest::CrcRight(response), c.crcRight);
      if (c.function >= 0) {
        EXPECT_EQ(response[1], c.function);
      }
      if (options.noise) {
        const Bytes clean(response.begin() + options.noise, response.end());
        EXPECT_TRUE(simtest::CrcRight(clean));
      }
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(monitor->Slave().RequestsSeen(), 3u);
  }
}

// Which of count status reads get a bad answer (a wrong CRC or none at all) under options.
std::vector<bool> FaultyAnswers(const sim::SimOptions& options, int count) {
  auto monitor = MakeMonitor(options);
  std::vector<bool> faulty;
  for (int i = 0; i < count; ++i) {
    const Bytes response = Exchange(*monitor, simtest::Read(BLOCK_MAP[OP_READ_STATUS]),
                                    1000 * static_cast<uint64_t>(i));
    faulty.push_back(response.size() != 15 || !simtest::CrcRight(response) || response[1] != 3);
  }
  return faulty;
}

TEST(ModbusSlave, FailRateGivesTheFaultToThatShareOfResponses) {
  const struct {
    const char* name;
    void (*set)(sim::SimOptions&);
  } faults[] = {
      {"silent", [](sim::SimOptions& o) { o.silent = true; }},
      {"bad CRC", [](sim::SimOptions& o) { o.badCrc = true; }},
      {"wrong function", [](sim::SimOptions& o) { o.wrongFunction = true; }},
      {"exception", [](sim::SimOptions& o) { o.exception = true; }},
      {"noise", [](sim::SimOptions& o) { o.noise = 2; }},
  };
  constexpr int kRequests = 400;
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    sim::SimOptions options = simtest::Quick();
    f.set(options);
    options.seed = 7;
    for (const double rate : {0.0, 25.0, 100.0}) {
      options.failRate = rate;
      const std::vector<bool> faulty = FaultyAnswers(options, kRequests);
      const long count = std::count(faulty.begin(), faulty.end(), true);
      if (rate == 0.0) {
        EXPECT_EQ(count, 0);
      }
      if (rate == 100.0) {
        EXPECT_EQ(count, kRequests);
      }
      if (rate == 25.0) {
        // A quarter, give or take the chance of 400 draws.
        EXPECT_GE(count, 70);
        EXPECT_LE(count, 130);
        // The same seed picks the same responses; another seed others.
        EXPECT_EQ(FaultyAnswers(options, kRequests), faulty);
        sim::SimOptions other = options;
        other.seed = 8;
        EXPECT_NE(FaultyAnswers(other, kRequests), faulty);
      }
    }
  }
}

TEST(ModbusSlave, ExceptionSwitchLeavesTheMonitorAsItWas) {
  sim::SimOptions options = simtest::Quick();
  options.exception = true;
  auto monitor = MakeMonitor(options);
  const uint8_t status[STATUS_BLOCK_SIZE] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Exchange(*monitor, simtest::WriteRequest(1, REGISTER_ENTER_SERVICE, status, 10), 0);
  EXPECT_EQ(monitor->Memory().status.mode(), MODE_SCANNING);
}

TEST(ModbusSlave, ResponsesTakeTheirWireTime) {
  sim::SimOptions options;  // paced
  auto monitor = MakeMonitor(options, 1000);
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  monitor->Receive(request.data(), request.size(), 1000);
  // 15 bytes, the first 2 ms + 0.52 ms after the request, then one every 0.52 ms.
  EXPECT_EQ(monitor->MsUntilTransmit(1000), 3);
  EXPECT_TRUE(simtest::Drain(*monitor, 1002).empty());
  EXPECT_EQ(simtest::Drain(*monitor, 1003).size(), 1u);  // 2.52 ms
  EXPECT_EQ(monitor->MsUntilTransmit(1003), 1);          // the second at 3.04 ms
  EXPECT_EQ(simtest::Drain(*monitor, 1005).size(), 4u);  // up to 4.60 ms
  EXPECT_EQ(simtest::Drain(*monitor, 1009).size(), 8u);  // up to 8.77 ms
  EXPECT_EQ(monitor->MsUntilTransmit(1009), 1);
  EXPECT_EQ(simtest::Drain(*monitor, 1010).size(), 2u);  // the last at 9.81 ms
  EXPECT_EQ(monitor->MsUntilTransmit(1010), -1);

  // The 1507-byte trend log takes about 0.79 s.
  monitor->Receive(simtest::Read(BLOCK_MAP[OP_READ_TREND_LOG]).data(), 8, 2000);
  EXPECT_EQ(simtest::Drain(*monitor, 2786).size(), 1505u);
  EXPECT_EQ(simtest::Drain(*monitor, 2787).size(), 2u);
  EXPECT_EQ(sim::ByteEndUs(1506) + sim::TURNAROUND_US, 786895u);
}

TEST(ModbusSlave, AnswersQueueBehindEachOther) {
  sim::SimOptions options;
  auto monitor = MakeMonitor(options);
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  monitor->Receive(request.data(), request.size(), 0);
  monitor->Receive(request.data(), request.size(), 1);  // before the first answer is out
  EXPECT_EQ(simtest::Drain(*monitor, 9).size(), 13u);
  EXPECT_EQ(simtest::Drain(*monitor, 100).size(), 17u);
}

TEST(ModbusSlave, WithoutPacingAnswersAreDueAtOnce) {
  auto monitor = MakeMonitor();
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_ZONES]);
  monitor->Receive(request.data(), request.size(), 500);
  EXPECT_EQ(monitor->MsUntilTransmit(500), 0);
  EXPECT_EQ(simtest::Drain(*monitor, 500).size(), 1253u);
}

TEST(ModbusSlave, TraceHasOneLinePerFrameWithItsDirection) {
  auto monitor = MakeMonitor();
  std::vector<std::string> lines;
  monitor->SetTrace([&](const std::string& line) { lines.push_back(line); });
  Exchange(*monitor, {0xEE}, 0);
  Exchange(*monitor, simtest::Read(BLOCK_MAP[OP_READ_STATUS]), 2000);
  Exchange(*monitor, simtest::Read(BLOCK_MAP[OP_READ_STATUS], 0, 9), 4000);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("RX EE  (dropped)"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("     2.000 RX 01 03 00 11 00 0A", 0), 0u) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("  (node 1)")) << lines[1];
  EXPECT_EQ(lines[2].rfind("     2.000 TX 01 03 0A", 0), 0u) << lines[2];
  EXPECT_TRUE(lines[2].ends_with("  (node 1)")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with("  (other node)")) << lines[3];
}

// An answer is traced at the time its last byte goes out: after the turnaround and its 15 bytes
// at 19200 baud (2 ms + 7.8 ms).
TEST(ModbusSlave, TheTraceTimesAnAnswerByItsLastByte) {
  sim::SimOptions options;
  options.node = 5;
  auto monitor = MakeMonitor(options);
  std::vector<std::string> lines;
  monitor->SetTrace([&](const std::string& line) { lines.push_back(line); });
  monitor->Receive(simtest::Read(BLOCK_MAP[OP_READ_STATUS], 0, 5).data(), 8, 2000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("     2.000 RX 05 03", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("     2.010 TX 05 03 0A", 0), 0u) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("  (node 5)")) << lines[1];
  EXPECT_EQ(simtest::Drain(*monitor, 2009).size(), 13u);
  EXPECT_EQ(simtest::Drain(*monitor, 2010).size(), 2u) << "the last at 2009.8 ms";
}

}  // namespace
