// The program through a line with the habits of real adapters (serial-relay between it and
// kvt-sim): bytes held 16 ms, the monitor's bytes one at a time 2 ms apart, an echo of every
// byte it sends. The start-up poll, Get Setup and Send Setup go through each in one request per
// block: the simulator's log shows no retry. kvtctl's scan through a gateway that answers late.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kvtctl_run.h"
#include "screen_cells.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

// serial-relay SWITCHES --to TTY as a child in its own process group; the program's side is the
// first line of its standard output.
class RelayProcess {
 public:
  RelayProcess(const std::string& dir, const std::string& to, const std::string& switches) {
    const std::string out = dir + "/.relay.out";
    const std::string command = "exec " + ShellQuote(BinaryDir() + "/serial-relay") + " " +
                                switches + " --to " + ShellQuote(to) + " >" + ShellQuote(out) +
                                " 2>" + ShellQuote(dir + "/.relay.err");
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return;
    WaitUntil(
        [&] {
          const std::string text = ReadFile(out);
          const size_t end = text.find('\n');
          if (end != std::string::npos) path_ = text.substr(0, end);
          int status = 0;
          if (path_.empty() && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
          }
          return !path_.empty();
        },
        std::chrono::seconds(30));
  }
  ~RelayProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                   std::chrono::seconds(10))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;

  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

struct Line {
  const char* name;
  const char* switches;
};
void PrintTo(const Line& line, std::ostream* os) { *os << line.switches; }

class ThroughARelay : public ::testing::TestWithParam<Line> {
 protected:
  void SetUp() override { dir_ = MakeTempDir(std::string("relay-") + GetParam().name); }
  void TearDown() override { e2e::Run("rm -rf " + ShellQuote(dir_)); }

  std::string dir_;
};

std::string Text(TmuxSession& t, int row, int col, int count) {
  return CellsText(t.Row(row), col, count);
}

bool WaitForText(TmuxSession& t, int row, int col, const std::string& text) {
  return WaitUntil([&] { return Text(t, row, col, CharCount(text)) == text; });
}

// The KVT pull-down opened with its hot letter, Down to item, Enter.
bool ChooseKvtItem(TmuxSession& t, size_t item) {
  const std::vector<std::string>& help = MENU_ITEM_HELP[MENU_KVT];
  t.Keys(MENU_KEYS[MENU_KVT]);
  if (!WaitForText(t, 24, 1, help[0])) return false;
  for (size_t i = 1; i <= item; ++i) {
    t.Keys("Down");
    if (!WaitForText(t, 24, 1, help[i])) return false;
  }
  t.Keys("Enter");
  return true;
}

// The function and register of each request the monitor received from the first `after` on.
std::vector<std::pair<int, int>> RequestsFrom(const std::vector<Frame>& frames, size_t after) {
  std::vector<std::pair<int, int>> requests;
  for (const Frame& f : frames) {
    if (f.request) requests.emplace_back(f.Function(), f.Register());
  }
  requests.erase(requests.begin(),
                 requests.begin() + static_cast<long>(std::min(after, requests.size())));
  return requests;
}

TEST_P(ThroughARelay, StartUpPollGetSetupAndSendSetupWithoutARetry) {
  SimProcess sim(dir_ + "/.sim.out", dir_ + "/.sim.trace", "");
  ASSERT_FALSE(sim.PtyPath().empty());
  RelayProcess relay(dir_, sim.PtyPath(), GetParam().switches);
  ASSERT_FALSE(relay.Path().empty()) << ReadFile(dir_ + "/.relay.err");
  TmuxSession t(std::string("relay-") + GetParam().name,
                "cd " + ShellQuote(dir_) + " && KVT_COM1=" + ShellQuote(relay.Path()) +
                    " KVT_COM2=none " + ShellQuote(BinaryDir() + "/kvt") +
                    "; echo EXIT=$?; exec sleep 600");
  const auto frames = [&] { return ParseTrace(ReadFile(sim.TracePath())); };
  const std::vector<std::pair<int, int>> poll = {{3, 17}, {3, 16}, {3, 18}, {3, 20},
                                                 {3, 25}, {3, 22}, {3, 26}};

  // The start-up poll: every block read, the overview drawn from them.
  ASSERT_TRUE(t.WaitFor("Store, retrieve and erase data files on disk", LONG_WAIT))
      << t.ScreenText();
  EXPECT_EQ(RequestsFrom(frames(), 0), poll) << t.ScreenText();
  EXPECT_EQ(Text(t, 4, 17, 12), "NORTH PLANT ") << t.ScreenText();

  // Get Setup: seven OKs, seven requests.
  ASSERT_TRUE(ChooseKvtItem(t, 0)) << t.ScreenText();
  ASSERT_TRUE(WaitForText(t, 10, 45, "OK")) << t.ScreenText();
  ASSERT_TRUE(t.WaitForGone("GETTING", LONG_WAIT)) << t.ScreenText();
  EXPECT_EQ(RequestsFrom(frames(), 7), poll);

  // Send Setup: three writes, each once, and the pull-down back.
  ASSERT_TRUE(ChooseKvtItem(t, 1)) << t.ScreenText();
  ASSERT_TRUE(WaitForText(t, 6, 45, "OK")) << t.ScreenText();
  EXPECT_EQ(Text(t, 4, 45, 2), "OK");
  EXPECT_EQ(Text(t, 5, 45, 2), "OK");
  ASSERT_TRUE(WaitForText(t, 24, 1, MENU_ITEM_HELP[MENU_KVT][0])) << t.ScreenText();
  EXPECT_EQ(RequestsFrom(frames(), 14),
            (std::vector<std::pair<int, int>>{{16, 16}, {16, 20}, {16, 18}}));
  EXPECT_EQ(t.ScreenText().find("ERROR"), std::string::npos) << t.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Adapters, ThroughARelay,
                         ::testing::Values(Line{"Latency", "--delay 16"},
                                           Line{"OneByteAtATime", "--split 2"},
                                           Line{"Echo", "--echo"}),
                         [](const ::testing::TestParamInfo<Line>& info) {
                           return std::string(info.param.name);
                         });

// A gateway that answers 250 ms late (125 ms each way): with scan's time-out of 200 ms node 1's
// late answer is not taken for node 2's (no system block is asked of anyone); with 1000 ms
// node 1 is found.
TEST(KvtctlThroughASlowGateway, ScanTakesNoLateAnswerForTheNextNode) {
  const std::string dir = MakeTempDir("relay-ctl-scan");
  CtlSim sim(dir, "--time-scale 0.00001");
  ASSERT_TRUE(sim.Started());
  RelayProcess relay(dir, sim.Port(), "--delay 125");
  ASSERT_FALSE(relay.Path().empty()) << ReadFile(dir + "/.relay.err");
  const std::string port = ShellQuote(relay.Path());

  CtlResult r = RunKvtctl(dir, "--port " + port + " scan --nodes 1-2 --timeout 200");
  EXPECT_EQ(r.status, 3) << r.err << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kvtctl: no node of 1-2 answered on " + relay.Path() + "\n");
  std::vector<Frame> requests = sim.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const Frame& f : requests) EXPECT_EQ(f.Register(), 17) << "status reads only";

  r = RunKvtctl(dir, "--port " + port + " scan --nodes 1-2 --timeout 1000");
  EXPECT_EQ(r.status, 0) << r.err;
  const size_t row = r.out.find('\n') + 1;
  EXPECT_EQ(r.out.substr(row, 2), "1 ") << r.out;
  EXPECT_EQ(r.out.find('\n', row) + 1, r.out.size()) << "node 1 alone: " << r.out;
  sim.Stop();
  RemoveTempDir(dir);
}

}  // namespace
