// kvt-sim for fleets: monitors of one bus behind a TCP serial server, each answering its own
// address from its own plant; silent nodes; a new connection taking the line over; hundreds of
// sites in a few processes; and a trace that shows no request sent while another was unanswered.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kvtctl_run.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

// Every request came when the line was free: after the last byte of the answer before it.
// Returns the first that did not, or "".
std::string RequestDuringAnAnswer(const std::vector<Frame>& frames) {
  double busyUntil = 0;
  for (const Frame& f : frames) {
    if (!f.request) {
      busyUntil = f.atSeconds;
      continue;
    }
    if (f.atSeconds < busyUntil) {
      return "a request at " + std::to_string(f.atSeconds) + " s while the answer until " +
             std::to_string(busyUntil) + " s was going out";
    }
  }
  return "";
}

// The node the trace names in a frame's note ("node 3, silent"), or 0.
int NodeOf(const Frame& f) {
  std::smatch m;
  static const std::regex node(R"(^node (\d+))");
  return std::regex_search(f.note, m, node) ? std::stoi(m[1]) : 0;
}

// The value of the metrics' sample whose name and labels begin the line, or "".
std::string SampleValue(const std::string& text, const std::string& start) {
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "";
  const size_t end = text.find('\n', at + 1);
  const size_t blank = text.rfind(' ', end);
  return text.substr(blank + 1, end - blank - 1);
}

// Eight monitors on one bus behind one TCP port: each answers its own address with its own
// plant, the silent ones and the absent one answer nothing, and the trace names every frame's
// node.
TEST(SimFleet, NodesOfOneBusBehindOneTcpPort) {
  const std::string dir = MakeTempDir("fleet-bus");
  CtlSim sim(dir, "--nodes 1-8 --silent-nodes 3,7 --time-scale 60", "--tcp 0");
  ASSERT_TRUE(sim.Started());
  ASSERT_TRUE(std::regex_match(sim.Port(), std::regex(R"(tcp:127\.0\.0\.1:\d+)"))) << sim.Port();
  for (int node = 1; node <= 9; ++node) {
    SCOPED_TRACE(node);
    const bool answers = node != 3 && node != 7 && node != 9;
    // One brief attempt where no answer comes; the default limits where one does.
    const CtlResult r = RunKvtctl(
        dir, "--port " + ShellQuote(sim.Port()) + " --node " + std::to_string(node) +
                 " --pause 0 " + (answers ? "" : "--timeout 300 --attempts 1 ") + "metrics");
    const std::string labels = "{port=\"" + sim.Port() + "\",node=\"" + std::to_string(node) + "\"";
    EXPECT_EQ(r.status, answers ? 0 : 3) << r.err;
    EXPECT_EQ(SampleValue(r.out, "kvt_up" + labels + "}"), answers ? "1" : "0") << r.out;
  }
  const std::vector<Frame> frames = sim.Frames();
  std::set<std::vector<uint8_t>> zoneBlocks;  // the answers to the zones' reads, node and CRC off
  for (const Frame& f : frames) {
    if (!f.request && f.bytes.size() == 1248 + 5) {
      zoneBlocks.insert(std::vector<uint8_t>(f.bytes.begin() + 3, f.bytes.end() - 2));
    }
  }
  EXPECT_EQ(zoneBlocks.size(), 6u) << "each node's plant of its own";
  EXPECT_EQ(RequestDuringAnAnswer(frames), "");
  std::map<int, int> requests, answers;
  for (const Frame& f : frames) {
    if (f.request && f.note == "other node") {
      EXPECT_EQ(f.bytes.at(0), 9);
      continue;
    }
    const int node = NodeOf(f);
    ASSERT_NE(node, 0) << f.note;
    EXPECT_EQ(f.bytes.at(0), node) << "the frame is its node's";
    ++(f.request ? requests : answers)[node];
    if (f.request) {
      EXPECT_EQ(f.note.ends_with(", silent"), node == 3 || node == 7) << f.note;
    }
  }
  for (int node = 1; node <= 8; ++node) {
    EXPECT_EQ(requests[node], node == 3 || node == 7 ? 1 : 3) << node;
    EXPECT_EQ(answers[node], node == 3 || node == 7 ? 0 : 3) << node;
  }
  sim.Stop();
  RemoveTempDir(dir);
}

// A TCP connection to 127.0.0.1:port, or -1.
int Connect(const std::string& portName) {
  const int port = std::stoi(portName.substr(portName.rfind(':') + 1));
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the peer closes fd within the wait (a read that gives the end of the stream).
bool ClosedByPeer(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, waitMs) != 1) return false;
  char byte;
  return read(fd, &byte, 1) == 0;
}

// As a TCP serial server: one connection at a time, and a new one takes over from the old,
// which is closed.
TEST(SimFleet, ANewConnectionTakesTheLineOver) {
  const std::string dir = MakeTempDir("fleet-takeover");
  CtlSim sim(dir, "--nodes 2,5", "--tcp 127.0.0.1:0");
  ASSERT_TRUE(sim.Started());
  const int first = Connect(sim.Port());
  ASSERT_GE(first, 0);
  // A partial request on the old connection is no part of the new one's line.
  const unsigned char partial[] = {0x02, 0x03, 0x00};
  ASSERT_EQ(write(first, partial, sizeof partial), 3);
  const CtlResult r =
      RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --node 5 --pause 0 status");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ClosedByPeer(first, 10000)) << "the old connection is closed";
  close(first);
  const int idle = Connect(sim.Port());
  ASSERT_GE(idle, 0);
  const CtlResult again =
      RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --node 2 --pause 0 status");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(ClosedByPeer(idle, 10000));
  close(idle);
  // status reads status, system and zones; the old connection's bytes made no request.
  const std::vector<Frame> requests = sim.Requests();
  ASSERT_EQ(requests.size(), 6u) << sim.TraceText();
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].bytes.at(0), i < 3 ? 5 : 2);
  sim.Stop();
  RemoveTempDir(dir);
}

// Two requests sent at once, the second before the first's answer has gone out: the trace
// shows it, so that a test of a master can tell that it waited for each answer.
TEST(SimFleet, TheTraceShowsARequestSentDuringAnAnswer) {
  const std::string dir = MakeTempDir("fleet-collision");
  CtlSim sim(dir, "--nodes 2,5", "--tcp 0");
  ASSERT_TRUE(sim.Started());
  const int fd = Connect(sim.Port());
  ASSERT_GE(fd, 0);
  // Status reads of node 2 and node 5, with their CRCs.
  const unsigned char both[] = {0x02, 0x03, 0x00, 0x11, 0x00, 0x0A, 0x95, 0xFB,
                                0x05, 0x03, 0x00, 0x11, 0x00, 0x0A, 0x94, 0x4C};
  ASSERT_EQ(write(fd, both, sizeof both), static_cast<ssize_t>(sizeof both));
  ASSERT_TRUE(WaitUntil([&] { return sim.Frames().size() == 4; }, LONG_WAIT, "both answers"))
      << sim.TraceText();
  const std::vector<Frame> frames = sim.Frames();
  EXPECT_EQ(NodeOf(frames[0]), 2);
  EXPECT_EQ(NodeOf(frames[2]), 5);
  EXPECT_NE(RequestDuringAnAnswer(frames), "") << sim.TraceText();
  close(fd);
  sim.Stop();
  RemoveTempDir(dir);
}

// 256 sites in four processes, each line scanned by kvtctl: every node answers, but the silent
// ones, and each line's trace shows one request at a time.
TEST(SimFleet, HundredsOfSitesInAFewProcesses) {
  const std::string dir = MakeTempDir("fleet-many");
  constexpr int kProcesses = 4, kNodes = 64;
  std::vector<std::unique_ptr<CtlSim>> sims;
  for (int p = 0; p < kProcesses; ++p) {
    sims.push_back(std::make_unique<CtlSim>(dir,
                                            "--nodes 1-" + std::to_string(kNodes) +
                                                " --silent-nodes " + std::to_string(p + 10) +
                                                " --no-pacing --seed " + std::to_string(1000 * p),
                                            "--tcp 0"));
    ASSERT_TRUE(sims.back()->Started());
  }
  std::set<std::string> ports;
  for (int p = 0; p < kProcesses; ++p) {
    SCOPED_TRACE(sims[p]->Port());
    ports.insert(sims[p]->Port());
    const CtlResult r =
        RunKvtctl(dir, "--port " + ShellQuote(sims[p]->Port()) + " --pause 0 scan --nodes 1-" +
                           std::to_string(kNodes) + " --timeout 1000");
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<int> listed;
    static const std::regex row(R"((?:^|\n)(\d+) +NORTH PLANT +1\.51 +8(?=\n))");
    for (std::sregex_iterator m(r.out.begin(), r.out.end(), row), end; m != end; ++m) {
      listed.insert(std::stoi((*m)[1]));
    }
    EXPECT_EQ(listed.size(), kNodes - 1u) << r.out;
    EXPECT_EQ(listed.count(p + 10), 0u) << "the silent node";
    const std::vector<Frame> frames = sims[p]->Frames();
    EXPECT_EQ(RequestDuringAnAnswer(frames), "");
    EXPECT_EQ(frames.size(), kNodes + 3u * (kNodes - 1))
        << "status of each, system of those that answered, and their answers";
  }
  EXPECT_EQ(ports.size(), static_cast<size_t>(kProcesses));
  for (auto& sim : sims) sim->Stop();
  RemoveTempDir(dir);
}

TEST(SimFleet, HelpNamesTheFleetSwitches) {
  const std::string help = e2e::Run(ShellQuote(BinaryDir() + "/kvt-sim") + " --help");
  for (const char* name : {"--tcp [HOST:]PORT", "--nodes LIST", "--silent-nodes LIST"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name << "\n" << help;
  }
  const std::string dir = MakeTempDir("fleet-refused");
  CtlSim holder(dir, "", "--tcp 0");  // a port taken
  ASSERT_TRUE(holder.Started());
  const std::string taken = holder.Port().substr(4);
  const struct {
    std::string args, err;
    int status;
  } cases[] = {
      {"--tcp 0 --pty", "kvt-sim: --pty, --device and --tcp exclude each other", 2},
      {"--tcp 0 --nodes 1-4 --silent-nodes 5",
       "kvt-sim: --silent-nodes: node 5 is not on the line (--nodes)", 2},
      {"--nodes 1-300 --tcp 0", "kvt-sim: --nodes: needs a list of node addresses", 2},
      {"--tcp " + taken, "kvt-sim: --tcp " + taken + ": Address already in use\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    EXPECT_EQ(
        RunStatus(ShellQuote(BinaryDir() + "/kvt-sim") + " " + c.args + " </dev/null", &out, &err),
        c.status);
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    EXPECT_EQ(out, "");
  }
  holder.Stop();
  RemoveTempDir(dir);
}

}  // namespace
