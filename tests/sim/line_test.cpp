// Several simulated monitors on one line: each answers its own address with its own plant, a
// request for an address nobody has goes unanswered, silent nodes stay silent, the answers share
// one wire, and the trace names the node of every frame.
#include "sim/line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"

namespace {

using simtest::Bytes;

std::unique_ptr<sim::Line> MakeLine(const std::vector<std::string>& switches) {
  sim::SimOptions options;
  std::string error;
  EXPECT_TRUE(sim::ParseSimOptions(switches, &options, &error)) << error;
  auto line = sim::Line::Create(options, 0, {}, &error);
  EXPECT_NE(line, nullptr) << error;
  return line;
}

Bytes Drain(sim::Line& line, uint64_t atMs) {
  Bytes out(MODBUS_MAX_RESPONSE_SIZE * 4);
  size_t n = 0, got = 0;
  while ((got = line.Transmit(out.data() + n, out.size() - n, atMs)) > 0) n += got;
  out.resize(n);
  return out;
}

Bytes Exchange(sim::Line& line, const Bytes& request, uint64_t atMs, uint64_t waitMs = 0) {
  line.Receive(request.data(), request.size(), atMs);
  return Drain(line, atMs + waitMs);
}

const BlockMapEntry& kStatus = BLOCK_MAP[OP_READ_STATUS];
const BlockMapEntry& kZones = BLOCK_MAP[OP_READ_ZONES];

TEST(SimLine, EachNodeAnswersItsOwnAddressFromItsOwnPlant) {
  auto line = MakeLine({"--nodes", "1-3,7", "--no-pacing", "--time-scale", "60"});
  ASSERT_EQ(line->Size(), 4u);
  // Some minutes of the plants: their zones have wandered apart.
  Drain(*line, 60000);
  std::vector<Bytes> zones;
  for (int node : {1, 2, 3, 7}) {
    SCOPED_TRACE(node);
    ASSERT_NE(line->Node(node), nullptr);
    EXPECT_EQ(line->Node(node)->Memory().system.nodeAddress(), node);
    const Bytes answer =
        Exchange(*line, simtest::Read(kZones, 0, static_cast<uint8_t>(node)), 60000);
    ASSERT_EQ(answer.size(), kZones.length + 5u);
    EXPECT_EQ(answer[0], node);
    EXPECT_TRUE(simtest::CrcRight(answer));
    const uint8_t* memory = reinterpret_cast<const uint8_t*>(line->Node(node)->Memory().zones);
    EXPECT_EQ(Bytes(answer.begin() + 3, answer.end() - 2), Bytes(memory, memory + kZones.length));
    for (const Bytes& other : zones) EXPECT_NE(answer, other) << "a plant of its own";
    zones.push_back(answer);
  }
  for (int absent : {4, 8, 247}) {
    EXPECT_EQ(Exchange(*line, simtest::Read(kStatus, 0, static_cast<uint8_t>(absent)), 60000, 5000),
              Bytes())
        << absent;
    EXPECT_EQ(line->Node(absent), nullptr);
  }
  for (size_t i = 0; i < line->Size(); ++i) {
    EXPECT_EQ(line->At(i).Slave().RequestsSeen(), 1u) << i;
  }
}

// One node alone, as without --nodes: the plant of the seed itself.
TEST(SimLine, ALineOfOneIsTheMonitorOfTheSeed) {
  auto line = MakeLine({"--node", "4", "--no-pacing", "--seed", "9"});
  auto monitor = simtest::MakeMonitor([] {
    sim::SimOptions o = simtest::Quick();
    o.node = 4;
    o.seed = 9;
    return o;
  }());
  ASSERT_EQ(line->Size(), 1u);
  const Bytes request = simtest::Read(kZones, 0, 4);
  EXPECT_EQ(Exchange(*line, request, 90000), simtest::Exchange(*monitor, request, 90000));
}

TEST(SimLine, SilentNodesNeverAnswerWhateverTheFailRate) {
  auto line = MakeLine(
      {"--nodes", "1-4", "--silent-nodes", "2,4", "--no-pacing", "--bad-crc", "--fail-rate", "0"});
  std::vector<std::string> trace;
  line->SetTrace([&](const std::string& text) { trace.push_back(text); });
  for (uint64_t i = 0; i < 20; ++i) {
    for (uint8_t node = 1; node <= 4; ++node) {
      const Bytes answer = Exchange(*line, simtest::Read(kStatus, 0, node), i * 1000 + node);
      EXPECT_EQ(answer.empty(), node % 2 == 0) << int(node);
      if (!answer.empty()) {
        EXPECT_TRUE(simtest::CrcRight(answer)) << int(node);
      }
    }
  }
  EXPECT_EQ(line->Node(2)->Slave().RequestsSeen(), 20u);
  EXPECT_EQ(line->Node(2)->Slave().RequestsAnswered(), 0u);
  EXPECT_EQ(line->Node(3)->Slave().RequestsAnswered(), 20u);
  ASSERT_GE(trace.size(), 3u);
  EXPECT_TRUE(trace[0].ends_with("  (node 1)")) << trace[0];
  EXPECT_TRUE(trace[2].ends_with("  (node 2, silent)")) << trace[2];
}

// The answers of two nodes asked back to back go out one after the other, the second's first
// byte after the first's last; the trace tells each frame's node and the time each answer ends.
TEST(SimLine, AnswersShareOneWireAndTheTraceNamesTheirNodes) {
  auto line = MakeLine({"--nodes", "5,6"});
  std::vector<std::string> trace;
  line->SetTrace([&](const std::string& text) { trace.push_back(text); });
  const Bytes five = simtest::Read(kStatus, 0, 5), six = simtest::Read(kStatus, 0, 6),
              nine = simtest::Read(kStatus, 0, 9);
  line->Receive(five.data(), five.size(), 1000);
  line->Receive(six.data(), six.size(), 1001);
  line->Receive(nine.data(), nine.size(), 1002);
  Bytes wire;
  for (uint64_t t = 1000; t <= 1030; ++t) {
    const Bytes got = Drain(*line, t);
    wire.insert(wire.end(), got.begin(), got.end());
    if (t < 1010) {
      EXPECT_LT(wire.size(), 15u) << t;
    }
  }
  ASSERT_EQ(wire.size(), 30u);
  EXPECT_EQ(wire[0], 5);
  EXPECT_EQ(wire[15], 6);
  EXPECT_TRUE(simtest::CrcRight(Bytes(wire.begin(), wire.begin() + 15)));
  EXPECT_TRUE(simtest::CrcRight(Bytes(wire.begin() + 15, wire.end())));
  const std::vector<std::string> expected = {"     1.000 RX 05 03 00 11 00 0A",
                                             "     1.010 TX 05 03 0A", "     1.001 RX 06 03 00 11",
                                             "     1.018 TX 06 03 0A", "     1.002 RX 09 03 00 11"};
  const std::vector<std::string> notes = {"(node 5)", "(node 5)", "(node 6)", "(node 6)",
                                          "(other node)"};
  ASSERT_EQ(trace.size(), expected.size());
  for (size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].rfind(expected[i], 0), 0u) << trace[i];
    EXPECT_TRUE(trace[i].ends_with("  " + notes[i])) << trace[i];
  }
}

// A peer that goes away takes its partial request and its unsent answers with it.
TEST(SimLine, DisconnectForgetsThePartialRequestAndTheUnsentAnswer) {
  auto line = MakeLine({"--nodes", "1,2"});
  const Bytes one = simtest::Read(kStatus, 0, 1), two = simtest::Read(kStatus, 0, 2);
  line->Receive(one.data(), one.size(), 100);
  line->Receive(two.data(), 5, 101);
  EXPECT_GT(line->MsUntilTransmit(101), 0);
  line->Disconnect();
  EXPECT_EQ(line->MsUntilTransmit(101), -1);
  line->Receive(two.data() + 5, 3, 102);  // the rest of the old request: no request
  EXPECT_EQ(Drain(*line, 5000), Bytes());
  EXPECT_EQ(line->Node(2)->Slave().RequestsSeen(), 0u);
  EXPECT_EQ(Exchange(*line, two, 6000, 100).size(), 15u);
}

// The adapter's echo is the line's: every byte once, however many monitors hear it.
TEST(SimLine, TheEchoIsTheLinesOnce) {
  auto line = MakeLine({"--nodes", "1-3", "--echo", "--no-pacing"});
  const Bytes request = simtest::Read(kStatus, 0, 2);
  const Bytes got = Exchange(*line, request, 500);
  ASSERT_EQ(got.size(), request.size() + 15u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), request);
  EXPECT_EQ(got[8], 2);
}

}  // namespace
