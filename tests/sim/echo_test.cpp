// --echo: the monitor's line as a 2-wire RS-485 adapter makes it, every byte it receives sent
// back at once, ahead of its answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/options.h"
#include "sim_test_support.h"

namespace {

using simtest::Bytes;

sim::SimOptions Echoing(bool pacing) {
  sim::SimOptions o;
  o.pacing = pacing;
  std::string error;
  EXPECT_TRUE(sim::ParseSimOptions({"--echo"}, &o, &error)) << error;
  EXPECT_TRUE(o.echo);
  return o;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SimEcho, TheRequestComesBackBeforeTheAnswer) {
  auto plain = simtest::MakeMonitor();
  auto echoing = simtest::MakeMonitor(Echoing(false));
  const uint8_t status[STATUS_BLOCK_SIZE] = {1, 0, 0, 4, 0, 0, 0, 0, 0, 0};
  const Bytes requests[] = {simtest::Read(BLOCK_MAP[OP_READ_SYSTEM_PARAMS]),
                            simtest::WriteRequest(1, REGISTER_ZONE_HOLD, status, 10)};
  uint64_t now = 0;
  for (const Bytes& request : requests) {
    const Bytes answer = simtest::Exchange(*plain, request, now);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(simtest::Exchange(*echoing, request, now), Concat(request, answer));
    now += 1000;
  }
  EXPECT_EQ(echoing->Slave().RequestsAnswered(), 2u);
}

TEST(SimEcho, EchoIsDueAtOnceAndTheAnswerAtItsWireTimeAfterIt) {
  auto monitor = simtest::MakeMonitor(Echoing(true), 1000);
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  monitor->Receive(request.data(), request.size(), 1000);
  EXPECT_EQ(monitor->MsUntilTransmit(1000), 0);
  EXPECT_EQ(simtest::Drain(*monitor, 1000), request);
  // The 15-byte answer as without the echo: its first byte 2.52 ms after the request.
  EXPECT_TRUE(simtest::Drain(*monitor, 1002).empty());
  EXPECT_EQ(simtest::Drain(*monitor, 1010).size(), 15u);
}

// The adapter echoes whatever the line carries: bytes of no request, requests to another node,
// and requests a silent monitor does not answer.
TEST(SimEcho, EveryByteIsEchoedAnsweredOrNot) {
  sim::SimOptions options = Echoing(false);
  options.silent = true;
  auto silent = simtest::MakeMonitor(options);
  const Bytes request = simtest::Read(BLOCK_MAP[OP_READ_STATUS]);
  EXPECT_EQ(simtest::Exchange(*silent, request, 0, 5000), request);
  auto echoing = simtest::MakeMonitor(Echoing(false));
  EXPECT_EQ(simtest::Exchange(*echoing, {0xEE, 0x42}, 0), (Bytes{0xEE, 0x42}));
  const Bytes other = simtest::Read(BLOCK_MAP[OP_READ_STATUS], 0, 9);
  EXPECT_EQ(simtest::Exchange(*echoing, other, 1000, 5000), other);
}

TEST(SimEcho, TheTraceShowsTheEchoApartFromTheFrames) {
  auto monitor = simtest::MakeMonitor(Echoing(false));
  std::vector<std::string> lines;
  monitor->SetTrace([&](const std::string& line) { lines.push_back(line); });
  simtest::Exchange(*monitor, simtest::Read(BLOCK_MAP[OP_READ_STATUS]), 2000);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("ECHO 01 03 00 11 00 0A"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("RX 01 03 00 11 00 0A"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("TX 01 03 0A"), std::string::npos) << lines[2];
}

}  // namespace
