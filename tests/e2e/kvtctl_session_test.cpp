// kvtctl beside kvt and in a terminal: the files and frames of kvt's own Save Setup and Get
// Trend data, the question of send and the progress on a terminal, eight at once, the trace and
// the pause.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kvtctl_run.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

// A tick of the simulated plant in about 27 hours: the monitor's blocks stay as they are.
const std::string STILL = "--time-scale 0.00001";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The same monitor, first kvt, then kvtctl: Save Setup after the start-up's Get Setup and a
// saved trend of zone 3 against kvtctl get and trend 3, file for file and request for request.
TEST(KvtctlBesideKvt, GetAndTrendWriteKvtsFilesWithKvtsFrames) {
  KvtRun run;
  run.simSwitches = STILL;
  SimFixture fx("ctl-kvt", run);
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();

  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 1));
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save current config as >")) << fx.T().ScreenText();
  fx.T().Literal("kvt");
  fx.T().Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(fx.Dir() + "/kvt.cfg").size() == 1870; }, LONG_WAIT,
                        "kvt.cfg to hold the 1870 bytes of a setup file"))
      << ReadFile(fx.Dir() + "/kvt.cfg").size() << " bytes";

  ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 4));
  ASSERT_TRUE(fx.ChooseZone(2));
  ASSERT_TRUE(fx.WaitForText(3, 29, "ZONE 03 TREND DATA")) << fx.T().ScreenText();
  fx.T().Keys("Escape");
  ASSERT_TRUE(fx.WaitForText(4, 26, "Save Trend data as >")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitEditing(4, 48));
  fx.T().Literal("kvt");
  fx.T().Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(fx.Dir() + "/kvt.txt").size() == 2700; }, LONG_WAIT,
                        "kvt.txt to hold the 2700 bytes of a trend file"))
      << ReadFile(fx.Dir() + "/kvt.txt").size() << " bytes";

  // kvt ends and lets go of the line.
  ASSERT_TRUE(fx.ChooseItem(MENU_QUIT, 0));
  ASSERT_TRUE(fx.T().WaitFor("EXITING PROGRAM", LONG_WAIT));
  fx.T().Keys("o");
  ASSERT_TRUE(fx.T().WaitFor("EXIT=0", LONG_WAIT)) << fx.T().ScreenText();
  const std::vector<Frame> kvtRequests = fx.Requests();
  ASSERT_EQ(kvtRequests.size(), 8u) << "the start-up's seven blocks and the trend log";

  const std::string port = ShellQuote(fx.Port());
  CtlResult r = RunKvtctl(fx.Dir(), "--port " + port + " get ctl.cfg");
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunKvtctl(fx.Dir(), "--port " + port + " trend 3 ctl.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(fx.Dir() + "/ctl.cfg"), ReadFile(fx.Dir() + "/kvt.cfg"));
  EXPECT_EQ(ReadFile(fx.Dir() + "/ctl.txt"), ReadFile(fx.Dir() + "/kvt.txt"));

  // get: the first six of the start-up's requests; trend: the trend request.
  const std::vector<Frame> all = fx.Requests();
  ASSERT_EQ(all.size(), kvtRequests.size() + 7);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Hex(all[kvtRequests.size() + i].bytes), Hex(kvtRequests[i].bytes)) << i;
  }
  EXPECT_EQ(Hex(all.back().bytes), Hex(kvtRequests.back().bytes));
}

// Eight monitors on eight lines, eight kvtctl get at once: every file its own monitor's.
TEST(KvtctlFleet, EightAtOnceEachFileRight) {
  const std::string dir = MakeTempDir("ctl-eight");
  std::vector<std::unique_ptr<CtlSim>> sims;
  std::string command;
  for (int node = 1; node <= 8; ++node) {
    sims.push_back(std::make_unique<CtlSim>(dir, "--node " + std::to_string(node)));
    ASSERT_TRUE(sims.back()->Started());
    const std::string n = std::to_string(node);
    command += "( " +
               KvtctlCommand(dir, "--port " + ShellQuote(sims.back()->Port()) + " --node " + n +
                                      " get site" + n + ".cfg") +
               "; echo $? > " + ShellQuote(dir + "/rc" + n) + " ) & ";
  }
  command += "wait";
  std::string out, err;
  RunStatus(command, &out, &err);  // the shell's wait says nothing: each status is in its rc file
  EXPECT_EQ(err, "");
  for (int node = 1; node <= 8; ++node) {
    SCOPED_TRACE(node);
    const std::string n = std::to_string(node);
    EXPECT_EQ(ReadFile(dir + "/rc" + n), "0\n");
    const std::string file = ReadFile(dir + "/site" + n + ".cfg");
    ASSERT_EQ(file.size(), 1870u);
    EXPECT_EQ(file, SetupFileImageIn(sims[node - 1]->Frames()));
    EXPECT_EQ(file[8], node) << "the system block's node address";
  }
  for (auto& sim : sims) sim->Stop();
  RemoveTempDir(dir);
}

// On a terminal: send asks before it writes, and the progress shows in the progress window's
// words.
TEST(KvtctlOnATerminal, SendAsksFirstAndProgressShows) {
  const std::string dir = MakeTempDir("ctl-tty");
  CtlSim source(dir, STILL);
  CtlSim sim(dir, STILL);
  ASSERT_TRUE(source.Started() && sim.Started());
  // A setup file of node 5, from the first monitor.
  ASSERT_EQ(RunKvtctl(dir, "--port " + ShellQuote(source.Port()) + " --pause 0 get a.cfg").status,
            0);
  std::string file = ReadFile(dir + "/a.cfg");
  ASSERT_EQ(file.size(), 1870u);
  file[8] = 5;
  std::ofstream(dir + "/a.cfg", std::ios::binary) << file;

  const std::string port = ShellQuote(sim.Port());
  const std::string send =
      KvtctlCommand(dir, "--port " + port + " --pause 0 send a.cfg") + "; echo EXIT=$?";
  {
    TmuxSession t("ctl-no", send + "; exec sleep 600", 100);
    ASSERT_TRUE(t.WaitFor("Send a.cfg to node 1 on " + sim.Port() + "? [y/N]")) << t.ScreenText();
    EXPECT_NE(t.ScreenText().find(
                  "a.cfg holds node address 5; it is sent with node address 1, so that the "),
              std::string::npos)
        << t.ScreenText();
    t.Keys("n Enter");
    ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.ScreenText();
    EXPECT_NE(t.ScreenText().find("kvtctl: nothing sent"), std::string::npos);
  }
  EXPECT_EQ(sim.Requests().size(), 0u);
  {
    TmuxSession t("ctl-yes", send + "; exec sleep 600", 100);
    ASSERT_TRUE(t.WaitFor("? [y/N]")) << t.ScreenText();
    t.Keys("y Enter");
    ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.ScreenText();
    const std::string screen = t.ScreenText();
    EXPECT_NE(screen.find("SENDING SYSTEM DATA ..... OK"), std::string::npos) << screen;
    EXPECT_NE(screen.find("SENDING CAL DATA ........ OK"), std::string::npos) << screen;
    EXPECT_NE(screen.find("SENDING ZONE DATA........ OK"), std::string::npos) << screen;
  }
  const std::vector<Frame> writes = sim.Requests();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].DataByte(8), 1) << "sent with the node address asked";

  // get: the six steps of Get Setup, each ticked off.
  {
    TmuxSession t("ctl-get",
                  KvtctlCommand(dir, "--port " + port + " --pause 0 get b.cfg") +
                      "; echo EXIT=$?; exec sleep 600",
                  100);
    ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.ScreenText();
    const std::vector<std::string> rows = t.Screen();
    const char* const steps[] = {"GETTING STATUS DATA .... OK", "GETTING SYSTEM DATA .... OK",
                                 "GETTING ZONE DATA ...... OK", "GETTING CAL DATA ....... OK",
                                 "GETTING FAULT LOG ...... OK", "GETTING SENSOR DATA..... OK"};
    for (size_t i = 0; i < std::size(steps); ++i) {
      ASSERT_GT(rows.size(), i);
      EXPECT_EQ(rows[i].substr(0, rows[i].find_last_not_of(' ') + 1), steps[i]);
    }
  }
  source.Stop();
  sim.Stop();
  RemoveTempDir(dir);
}

// On a terminal the chart is as wide as the terminal, whatever $COLUMNS says, and the adapter's
// echo is told on standard error.
TEST(KvtctlOnATerminal, TheChartTakesTheTerminalsWidthAndTheEchoIsTold) {
  const std::string dir = MakeTempDir("ctl-width");
  CtlSim sim(dir, STILL + " --echo");
  ASSERT_TRUE(sim.Started());
  TmuxSession t(
      "ctl-width",
      KvtctlCommand(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 trend 3 --chart",
                    "COLUMNS=40") +
          "; echo EXIT=$?; exec sleep 600",
      120, 40);
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.ScreenText();
  size_t widest = 0;
  for (const std::string& row : t.Screen()) {
    size_t columns = 0;  // UTF-8 characters
    for (unsigned char c : row) columns += (c & 0xC0) != 0x80;
    if (row.find("\u2514") != std::string::npos) widest = columns;  // the baseline
  }
  EXPECT_GT(widest, 100u) << t.ScreenText();
  EXPECT_LE(widest, 120u) << t.ScreenText();
  EXPECT_NE(t.ScreenText().find(
                "kvtctl: COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped"),
            std::string::npos)
      << t.ScreenText();
  sim.Stop();
  RemoveTempDir(dir);
}

// --trace FILE: the lines of KVT_TRACE, their frames those the monitor saw.
TEST(KvtctlTrace, TheFramesOfTheRunAppendedToTheFile) {
  const std::string dir = MakeTempDir("ctl-trace");
  CtlSim sim(dir, STILL);
  ASSERT_TRUE(sim.Started());
  const CtlResult r =
      RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 --trace run.trace metrics");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(ReadFile(dir + "/run.trace"));
  ASSERT_EQ(lines.size(), 9u) << ReadFile(dir + "/run.trace");
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
  const std::vector<Frame> requests = sim.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const char* const blocks[] = {"Status", "SystemParams", "Zones"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::regex_match(lines[3 * i], std::regex(stamp + "TX " + blocks[i] +
                                                          ", 8 bytes: " + Hex(requests[i].bytes))))
        << lines[3 * i];
    EXPECT_TRUE(std::regex_search(lines[3 * i + 1], std::regex("^" + stamp + "RX " + blocks[i])))
        << lines[3 * i + 1];
    EXPECT_TRUE(
        std::regex_match(lines[3 * i + 2], std::regex(stamp + blocks[i] + R"( read: OK, \d+ ms)")))
        << lines[3 * i + 2];
  }
  sim.Stop();
  RemoveTempDir(dir);
}

// The pause: before each request but the first, counted from the end of the one before.
TEST(KvtctlPause, EachRequestButTheFirstWaits) {
  const std::string dir = MakeTempDir("ctl-pause");
  const struct {
    std::string pause;  // the option, empty for the default
    double atLeast, below;
  } cases[] = {{"", 1.0, 1e9}, {"--pause 400", 0.4, 1e9}, {"--pause 0", 0.0, 0.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pause);
    CtlSim sim(dir, STILL + " --no-pacing");
    ASSERT_TRUE(sim.Started());
    const CtlResult r =
        RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " " + c.pause + " metrics");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Frame> frames = sim.Frames();
    ASSERT_EQ(frames.size(), 6u);
    for (int i = 1; i < 3; ++i) {
      const double gap = frames[2 * i].atSeconds - frames[2 * i - 1].atSeconds;
      EXPECT_GE(gap, c.atLeast - 0.0015) << i << ": the trace's times are whole milliseconds";
      EXPECT_LT(gap, c.below) << i;
    }
    sim.Stop();
  }
  RemoveTempDir(dir);
}

}  // namespace
