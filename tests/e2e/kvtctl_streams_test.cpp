// kvtctl with its standard streams as cron, shells and pipelines leave them: closed, a pipe
// whose reader has gone, standard error that is no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "kvtctl_run.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

const std::string STILL = "--time-scale 0.00001";

// Started with its standard streams closed, kvtctl does not take the serial port for one of
// them: nothing but the requests reaches the monitor, and the command does its work.
TEST(KvtctlStreams, ClosedStandardStreamsAreNotTheLine) {
  const std::string dir = MakeTempDir("ctl-closed");
  CtlSim sim(dir, STILL);
  ASSERT_TRUE(sim.Started());
  const CtlResult r =
      RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 get a.cfg <&- >&- 2>&-");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir + "/a.cfg").size(), 1870u);
  EXPECT_EQ(sim.Requests().size(), 6u);
  const CtlResult s = RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 status >&-");
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.err, "");
  EXPECT_EQ(sim.Requests().size(), 9u);
  // A request after it, which the monitor reads after anything that came before it.
  const CtlResult t = RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 sensors");
  EXPECT_EQ(t.status, 0) << t.err;
  // Every line the monitor received is one of the requests: no report came down the line.
  const std::string trace = sim.TraceText();
  size_t received = 0;
  for (size_t at = trace.find(" RX "); at != std::string::npos; at = trace.find(" RX ", at + 1)) {
    ++received;
  }
  EXPECT_EQ(received, 10u) << trace;
  sim.Stop();
  RemoveTempDir(dir);
}

// Standard output a pipe whose reader has gone: kvtctl ends as a filter does, by SIGPIPE, and
// says nothing.
TEST(KvtctlStreams, AGoneReaderEndsItQuietly) {
  const std::string dir = MakeTempDir("ctl-pipe");
  CtlSim sim(dir, STILL);
  ASSERT_TRUE(sim.Started());
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // no reader, from the start
  constexpr int kPipe = 9;
  ASSERT_EQ(dup2(ends[1], kPipe), kPipe);
  close(ends[1]);
  const CtlResult r =
      RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 logs >&9 9>&-");
  close(kPipe);
  EXPECT_EQ(r.status, 128 + SIGPIPE) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sim.Requests().size(), 2u) << "the command did its work first";
  sim.Stop();
  RemoveTempDir(dir);
}

// The adapter's echo is support's concern: in the trace, not on a standard error that is no
// terminal (cron would mail it).
TEST(KvtctlStreams, TheEchoNoticeGoesToTheTraceNotToAStandardErrorThatIsNoTerminal) {
  const std::string dir = MakeTempDir("ctl-echo");
  CtlSim sim(dir, STILL + " --echo");
  ASSERT_TRUE(sim.Started());
  const CtlResult r =
      RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 --trace t.log sensors");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string trace = ReadFile(dir + "/t.log");
  EXPECT_NE(
      trace.find(" COM1: the adapter echoes what it sends (2-wire RS-485); echo is skipped\n"),
      std::string::npos)
      << trace;
  EXPECT_NE(trace.find("echo skipped"), std::string::npos) << trace;
  sim.Stop();
  RemoveTempDir(dir);
}

}  // namespace
