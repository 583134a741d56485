// The programs through a real device server: ser2net (the Debian package) in front of kvt-sim's
// pty, its device preset to 9600 baud, in raw, telnet with RFC 2217 and plain telnet mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kvtctl_run.h"
#include "ser2net_server.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// The plant barely moves: two reads a minute apart give the same blocks.
const std::string kFrozen = "--time-scale 0.00001";
constexpr size_t kZonesAt = 54, kZoneSize = 78, kZonesSize = 16 * kZoneSize;
const std::string kLine19200 = "line set to 19200 8N1";

struct TempDir {
  explicit TempDir(const std::string& name) : path(MakeTempDir(name)) {}
  ~TempDir() { RemoveTempDir(path); }
  std::string path;
};

size_t CountFF(const std::string& bytes) {
  size_t n = 0;
  for (char c : bytes) n += static_cast<uint8_t>(c) == 0xFF;
  return n;
}

// The line settings of the tty at path: "19200 8N1", or why they cannot be read.
std::string LineOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path;
  termios tio{};
  const bool read = tcgetattr(fd, &tio) == 0;
  close(fd);
  if (!read) return "tcgetattr failed";
  const speed_t speed = cfgetospeed(&tio);
  const std::string baud = speed == B19200 ? "19200" : speed == B9600 ? "9600" : "another speed";
  const char* bits = (tio.c_cflag & CSIZE) == CS8 ? "8" : (tio.c_cflag & CSIZE) == CS7 ? "7" : "?";
  const char* parity = !(tio.c_cflag & PARENB) ? "N" : (tio.c_cflag & PARODD) ? "O" : "E";
  return baud + " " + bits + parity + (tio.c_cflag & CSTOPB ? "2" : "1");
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

int CountLines(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// kvtctl get through each accepter writes the file a direct pty gives, byte for byte, with the
// zones' 0xFF bytes (doubled on a telnet connection) as they are; a telnet server is noted in
// the trace, not on standard error (no terminal).
TEST(SerialServer, KvtctlGetsTheSameFileThroughEveryAccepter) {
  TempDir dir("s2n-get");
  const std::string& d = dir.path;
  {
    CtlSim base(d, kFrozen);
    ASSERT_TRUE(base.Started());
    const CtlResult r = RunKvtctl(d, "--port " + ShellQuote(base.Port()) + " get base.cfg");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string image = ReadFile(d + "/base.cfg");
  ASSERT_EQ(image.size(), 1870u);
  // 0xFF in bytes the plant leaves alone: alone, two and three in a row.
  for (size_t at : {kZonesAt + 50, kZonesAt + kZoneSize + 60, kZonesAt + kZoneSize + 61,
                    kZonesAt + 5 * kZoneSize + 70, kZonesAt + 5 * kZoneSize + 71,
                    kZonesAt + 5 * kZoneSize + 72}) {
    image[at] = '\xFF';
  }
  {
    std::FILE* f = std::fopen((d + "/ff.cfg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
  }
  CtlSim sim(d, kFrozen + " --load " + ShellQuote(d + "/ff.cfg"));
  ASSERT_TRUE(sim.Started());
  const CtlResult direct = RunKvtctl(d, "--port " + ShellQuote(sim.Port()) + " get direct.cfg");
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::string expected = ReadFile(d + "/direct.cfg");
  ASSERT_GE(CountFF(expected.substr(kZonesAt, kZonesSize)), 6u) << "the zones hold 0xFF bytes";

  Ser2netServer server(d, sim.Port());
  ASSERT_TRUE(server.Started()) << server.Log();
  const std::string at = "COM1: the server at 127.0.0.1:";
  const struct {
    const char* name;
    Ser2netServer::Accepter accepter;
    const char* scheme;
    std::string note;  // in the trace
  } cases[] = {
      {"raw", Ser2netServer::RAW, "tcp:", ""},
      {"rfc2217: on RFC 2217", Ser2netServer::RFC2217, "rfc2217:",
       at + std::to_string(server.Port(Ser2netServer::RFC2217)) + " (RFC 2217): " + kLine19200},
      {"tcp: on RFC 2217", Ser2netServer::RFC2217, "tcp:",
       at + std::to_string(server.Port(Ser2netServer::RFC2217)) +
           " speaks telnet (RFC 2217): " + kLine19200},
      {"tcp: on plain telnet", Ser2netServer::TELNET, "tcp:",
       at + std::to_string(server.Port(Ser2netServer::TELNET)) +
           " speaks telnet but refuses COM port control (RFC 2217): the line could not be set; "
           "set the server to 19200 8N1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "via" + std::to_string(n) + ".cfg";
    const std::string trace = "trace" + std::to_string(n++) + ".log";
    const CtlResult r = RunKvtctl(
        d, "--port " + server.Name(c.accepter, c.scheme) + " --trace " + trace + " get " + file);
    ASSERT_EQ(r.status, 0) << r.err << server.Log();
    EXPECT_TRUE(ReadFile(d + "/" + file) == expected) << "not byte-equal to the direct pty's";
    EXPECT_EQ(r.err.find("telnet"), std::string::npos) << r.err;
    const std::string traced = ReadFile(d + "/" + trace);
    EXPECT_EQ(CountLines(traced, " read: OK"), CountLines(traced, " read: ")) << traced;
    if (c.note.empty()) {
      EXPECT_EQ(traced.find("RFC 2217"), std::string::npos) << traced;
    } else {
      EXPECT_EQ(CountLines(traced, " " + c.note + "\n"), 1) << traced;
    }
  }
}

// On a terminal kvtctl tells once on standard error that a tcp: server speaks telnet.
TEST(SerialServer, KvtctlOnATerminalTellsATelnetServerOnce) {
  TempDir dir("s2n-tty");
  CtlSim sim(dir.path, kFrozen);
  ASSERT_TRUE(sim.Started());
  Ser2netServer server(dir.path, sim.Port());
  ASSERT_TRUE(server.Started()) << server.Log();
  TmuxSession t("s2n-tty",
                KvtctlCommand(dir.path, "--port " + server.Name(Ser2netServer::RFC2217) +
                                            " --pause 0 sensors") +
                    "; echo EXIT=$?; exec sleep 600",
                120, 40);
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.ScreenText() << server.Log();
  const std::string note = "kvtctl: COM1: the server at 127.0.0.1:" +
                           std::to_string(server.Port(Ser2netServer::RFC2217)) +
                           " speaks telnet (RFC 2217): " + kLine19200;
  EXPECT_EQ(CountLines(t.ScreenText(), note), 1) << t.ScreenText();
}

// kvt through ser2net in RFC 2217 mode, named rfc2217: or tcp: (recognised): the start-up poll
// and Get Setup read every block OK, the pty is set to 19200 8N1 while kvt is connected, and a
// tcp: name gets the note on the bottom row.
TEST(SerialServer, KvtReadsEveryBlockThroughRfc2217) {
  for (const std::string scheme : {"rfc2217:", "tcp:"}) {
    SCOPED_TRACE(scheme);
    std::unique_ptr<Ser2netServer> server;
    std::string pty;
    KvtRun run;
    run.simSwitches = kFrozen;
    run.env = "KVT_TRACE=trace.log";
    run.inFront = [&](const std::string& link) {
      pty = link;
      server = std::make_unique<Ser2netServer>(link.substr(0, link.rfind('/')), link);
      return server->Name(Ser2netServer::RFC2217, scheme);
    };
    SimFixture fx("s2n-kvt", run);
    ASSERT_TRUE(fx.SimStarted());
    ASSERT_TRUE(server && server->Started());
    ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText() << server->Log();
    EXPECT_EQ(fx.RequestCount(), 7u) << "the start-up poll without a retry";
    EXPECT_EQ(LineOf(pty), "19200 8N1") << "the device as kvt set it, not as ser2net's 9600";
    const std::string note =
        "COM1: the server at 127.0.0.1:" + std::to_string(server->Port(Ser2netServer::RFC2217)) +
        " speaks telnet (RFC 2217): " + kLine19200;
    const std::string bottom = fx.Text(23, 0, 80) + fx.Text(24, 0, 80);
    if (scheme == "tcp:") {
      const auto words = SplitWords(note);
      EXPECT_EQ(SplitWords(bottom), words) << fx.T().ScreenText();
    } else {
      EXPECT_EQ(bottom.find("telnet"), std::string::npos) << fx.T().ScreenText();
    }

    ASSERT_TRUE(fx.ChooseItem(MENU_KVT, 0));
    ASSERT_TRUE(fx.WaitForText(10, 45, "OK")) << fx.T().ScreenText();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(fx.Text(4 + i, 45, 2), "OK") << i;
    const std::string traced = ReadFile(fx.Dir() + "/trace.log");
    EXPECT_EQ(CountLines(traced, " read: OK"), 14) << traced;
    EXPECT_EQ(CountLines(traced, " read: "), 14) << traced;
    EXPECT_EQ(CountLines(traced, "speaks telnet"), scheme == "tcp:" ? 1 : 0) << traced;
  }
}

// ser2net restarts (a device server's power cycle) while kvt --live=3 reads: LOST while it is
// gone, LIVE again within one period and a second of its return.
TEST(SerialServer, KvtIsLiveAgainSoonAfterTheServerRestarts) {
  std::unique_ptr<Ser2netServer> server;
  KvtRun run;
  run.args = "--live=3";
  run.inFront = [&](const std::string& link) {
    server = std::make_unique<Ser2netServer>(link.substr(0, link.rfind('/')), link);
    return server->Name(Ser2netServer::RFC2217, "rfc2217:");
  };
  SimFixture fx("s2n-live", run);
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(server && server->Started());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText() << server->Log();
  ASSERT_TRUE(fx.WaitForText(0, 62, " LIVE "));
  server->Stop();
  ASSERT_TRUE(fx.WaitForText(0, 62, " LOST ")) << fx.T().ScreenText();
  ASSERT_TRUE(server->Start());
  const auto back = Clock::now();
  ASSERT_TRUE(fx.WaitForText(0, 62, " LIVE ")) << fx.T().ScreenText() << server->Log();
  const double took = std::chrono::duration<double>(Clock::now() - back).count();
  EXPECT_LT(took, 3.0 + 1.0) << "one period and a second";
  std::cout << "live again " << took << " s after ser2net was back\n";
}

}  // namespace
