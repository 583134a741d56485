// The wire between the server and its workers, and a worker's read of the built-in simulated
// monitor through a pipe.
#include "ctl/serve/probe_worker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "ctl/session.h"
#include "pc/serial_backend.h"
#include "sim/sim_backend.h"

namespace {

TEST(ProbeWorker, RequestsReadBackAsTheyWereSent) {
  const ProbeRequest sent{"tcp:[::1]:4001", 17, 450, 3, 120};
  const std::string line = EncodeProbeRequest(sent);
  ASSERT_EQ(line, "tcp:[::1]:4001 17 450 3 120\n");
  ProbeRequest read;
  ASSERT_TRUE(DecodeProbeRequest(line.substr(0, line.size() - 1), &read));
  EXPECT_EQ(read.port, sent.port);
  EXPECT_EQ(read.node, 17);
  EXPECT_EQ(read.timeoutMs, 450);
  EXPECT_EQ(read.attempts, 3);
  EXPECT_EQ(read.pauseMs, 120);
  EXPECT_FALSE(DecodeProbeRequest("tcp:h:1 1 2 3", &read));
  EXPECT_FALSE(DecodeProbeRequest("tcp:h:1 1 2 3 4 5", &read));
}

TEST(ProbeWorker, AnswersReadBackWithTheirBlocksOrTheirFailure) {
  ProbeAnswer ok;
  ok.status.bytes[0] = 7;
  ok.system.setNodeAddress(9);
  ok.zones[15].bytes[3] = 0xAB;
  const std::string wire = EncodeProbeAnswer(ok);
  const size_t header = wire.find('\n');
  ASSERT_EQ(wire.substr(0, header), "OK");
  ASSERT_EQ(wire.size() - header - 1, ProbeAnswerBlockBytes());
  ProbeAnswer back;
  ASSERT_TRUE(DecodeProbeAnswer("OK", wire.substr(header + 1), &back));
  EXPECT_EQ(back.failure, ProbeFailure::NONE);
  EXPECT_EQ(back.status.bytes[0], 7);
  EXPECT_EQ(back.system.nodeAddress(), 9);
  EXPECT_EQ(back.zones[15].bytes[3], 0xAB);
  EXPECT_FALSE(DecodeProbeAnswer("OK", wire.substr(header + 2), &back));

  ProbeAnswer failed;
  failed.failure = ProbeFailure::TIMEOUT;
  failed.detail = "TIME OUT ERROR (node 1 on tcp:h:1)\nsecond line";
  const std::string failure = EncodeProbeAnswer(failed);
  EXPECT_EQ(failure.find('\n'), failure.size() - 1);  // one line, whatever the detail holds
  ASSERT_TRUE(DecodeProbeAnswer(failure.substr(0, failure.size() - 1), "", &back));
  EXPECT_EQ(back.failure, ProbeFailure::TIMEOUT);
  EXPECT_EQ(back.detail.rfind("TIME OUT ERROR (node 1 on tcp:h:1)", 0), 0u);
  EXPECT_FALSE(DecodeProbeAnswer("FAIL nonsense x", "", &back));
  EXPECT_FALSE(DecodeProbeAnswer("MAYBE", "", &back));
}

TEST(ProbeWorker, EachFailureHasItsName) {
  const struct {
    ProbeFailure failure;
    const char* name;
  } names[] = {{ProbeFailure::TIMEOUT, "timeout"},   {ProbeFailure::CRC, "crc"},
               {ProbeFailure::RESPONSE, "response"}, {ProbeFailure::REFUSED, "refused"},
               {ProbeFailure::PORT, "port"},         {ProbeFailure::DEADLINE, "deadline"},
               {ProbeFailure::WORKER, "worker"}};
  for (const auto& n : names) EXPECT_STREQ(ProbeFailureName(n.failure), n.name);
}

// The worker's loop over a pipe: the simulated monitor's blocks, then a port that cannot be
// opened, then the end of its input.
TEST(ProbeWorker, AWorkerReadsOneProbeAfterAnotherUntilItsInputEnds) {
  SetSessionMachineHooks({true, {}});
  pc::SetSimBackendFactory(sim::MakeSimBackend);
  int requests[2], answers[2];
  ASSERT_EQ(pipe(requests), 0);
  ASSERT_EQ(pipe(answers), 0);
  int code = -1;
  std::thread worker([&] { code = RunProbeWorker(requests[0], answers[1]); });
  const std::string both = EncodeProbeRequest({"sim", 1, 0, 0, 0}) +
                           EncodeProbeRequest({"/dev/null", 1, 100, 1, 0});
  ASSERT_EQ(write(requests[1], both.data(), both.size()), static_cast<ssize_t>(both.size()));
  close(requests[1]);
  // The answers fit the pipe: the worker ends at the end of its input, then they are read.
  worker.join();
  close(answers[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(answers[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(requests[0]);
  close(answers[0]);
  SetSessionMachineHooks({});
  pc::SetSimBackendFactory(nullptr);
  EXPECT_EQ(code, 0);
  ASSERT_GT(out.size(), 3 + ProbeAnswerBlockBytes());
  ASSERT_EQ(out.substr(0, 3), "OK\n");
  ProbeAnswer sim;
  ASSERT_TRUE(DecodeProbeAnswer("OK", out.substr(3, ProbeAnswerBlockBytes()), &sim));
  EXPECT_GT(sim.system.zoneCount(), 0);
  const std::string second = out.substr(3 + ProbeAnswerBlockBytes());
  ASSERT_FALSE(second.empty());
  ProbeAnswer failed;
  ASSERT_TRUE(DecodeProbeAnswer(second.substr(0, second.size() - 1), "", &failed)) << second;
  EXPECT_EQ(failed.failure, ProbeFailure::PORT);
  EXPECT_NE(failed.detail.find("/dev/null"), std::string::npos) << failed.detail;
}

}  // namespace
