// kvtctl serve over HTTP against kvt-sim on TCP: the endpoints, the refusals (another method,
// an unknown target, an oversized request, a slow client, a wrong password), TLS, the sites file
// read again on SIGHUP, a serial server that restarts, and no write ever reaching the monitor.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "serve_processes.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

const std::string kStill = "--time-scale 0.00001 --no-pacing";

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

class ServeHttp : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("serve-http");
    sim_ = Sim("sim", 0);
    ASSERT_FALSE(sim_->PtyPath().empty());
    WriteText(Sites(), "north " + sim_->PtyPath() + " 1 pause=0 region=north\nsouth " + sim_->PtyPath() +
                           " 2 pause=0\nnowhere tcp:127.0.0.1:" + std::to_string(FreeTcpPort()) +
                           "\n");
  }
  void TearDown() override {
    if (serve_) {
      EXPECT_EQ(serve_->StopHow(), "ended with exit status 0");
      if (HasFailure()) std::cout << "kvtctl serve's log:\n" << serve_->Log();
    }
    if (sim_) sim_->Stop();
    if (!HasFailure()) RemoveTempDir(dir_);
  }
  std::string Sites() const { return dir_ + "/sites"; }
  // kvt-sim with two monitors on TCP port (0: a free one).
  std::unique_ptr<SimProcess> Sim(const std::string& name, int port) {
    return std::make_unique<SimProcess>(dir_ + "/" + name + ".out", dir_ + "/" + name + ".trace",
                                        kStill + " --nodes 1-2",
                                        "--tcp 127.0.0.1:" + std::to_string(port));
  }
  std::string Trace() const { return ReadFile(sim_->TracePath()); }
  bool Start(const std::string& args = "") {
    serve_ = std::make_unique<ServeProcess>(dir_, Sites(), args);
    return !serve_->Url().empty();
  }
  std::string dir_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ServeProcess> serve_;
};

TEST_F(ServeHttp, EndpointsAnswerAndEverythingElseIsRefused) {
  ASSERT_TRUE(Start()) << serve_->Log();
  const std::string url = serve_->Url();
  HttpResult r = HttpGet(url + "/probe?target=north");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("\nkvt_up{node=\"1\",region=\"north\"} 1\n"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("kvt_zone_concentration_ppm{node=\"1\",region=\"north\",zone=\"1\""),
            std::string::npos);
  r = HttpGet(url + "/probe?target=south", "-i");
  EXPECT_NE(r.body.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("\nkvt_up{node=\"2\"} 1\n"), std::string::npos);
  // Nothing listens there: up 0, still a 200, and one line in the log.
  r = HttpGet(url + "/probe?target=nowhere");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("\nkvt_up{node=\"1\"} 0\n"), std::string::npos) << r.body;
  EXPECT_TRUE(WaitUntil([&] { return serve_->Log().find("probe of nowhere failed (") !=
                                     std::string::npos; }))
      << serve_->Log();
  r = HttpGet(url + "/probe?target=elsewhere");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "The sites file names no site \"elsewhere\".\n");
  EXPECT_EQ(HttpGet(url + "/probe").status, 400);
  EXPECT_EQ(HttpGet(url + "/nothing").status, 404);
  r = HttpGet(url + "/-/healthy");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "OK\n");
  r = HttpGet(url + "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<a href=\"/probe?target=north\">probe</a>"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("<td>up</td>"), std::string::npos);
  r = HttpGet(url + "/metrics");
  EXPECT_NE(r.body.find("kvt_exporter_probes_total{site=\"north\",result=\"success\"} 1\n"),
            std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("kvt_exporter_probe_failures_total{site=\"nowhere\",reason=\"port\"} 1\n"),
            std::string::npos);
  EXPECT_NE(r.body.find("kvt_exporter_sites 3\n"), std::string::npos);
  // Every answer in the text format passes promtool's check, that of a failed read too.
  for (const char* path : {"/probe?target=north", "/probe?target=nowhere", "/metrics"}) {
    const std::string check = e2e::Run("curl -s " + ShellQuote(url + path) +
                                       " | promtool check metrics 2>&1; echo rc=$?");
    EXPECT_NE(check.find("rc=0"), std::string::npos) << path << ": " << check;
  }
  // HEAD answers as GET does, without the body; the methods that could change anything do not.
  EXPECT_NE(HttpGet(url + "/-/healthy", "-I").body.find("200 OK"), std::string::npos);
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    r = HttpGet(url + "/probe?target=north", std::string("-i -X ") + method + " -d x=1");
    EXPECT_NE(r.body.find("405 Method Not Allowed"), std::string::npos) << method << r.body;
    EXPECT_NE(r.body.find("Allow: GET, HEAD"), std::string::npos) << method;
  }
  // A request line or headers past their limit are refused by the library.
  r = HttpGet(url + "/probe?target=north", "-H 'X-Big: " + std::string(20000, 'a') + "'");
  EXPECT_EQ(r.status, 431);
  r = HttpGet(url + "/probe?target=" + std::string(20000, 'a'));
  EXPECT_EQ(r.status, 414);
  // Every request the monitors got was a read.
  const std::vector<Frame> frames = ParseTrace(Trace());
  ASSERT_FALSE(frames.empty());
  for (const Frame& f : frames) {
    if (f.request) {
      EXPECT_EQ(f.Function(), 3) << f.atSeconds;
    }
  }
}

TEST_F(ServeHttp, ASlowClientIsCutOff) {
  ASSERT_TRUE(Start()) << serve_->Log();
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(PortOf(serve_->Url())));
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string partial = "GET /probe?target=north HTTP/1.1\r\nHost: x\r\n";
  ASSERT_EQ(write(fd, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
  const auto start = std::chrono::steady_clock::now();
  // The server closes the connection (or answers 408) once it was silent for 10 s.
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 30000), 1);
  const auto took = std::chrono::steady_clock::now() - start;
  char buffer[512];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  EXPECT_TRUE(n <= 0 || std::string(buffer, n).find(" 408 ") != std::string::npos);
  EXPECT_GE(took, std::chrono::seconds(9));
  EXPECT_LT(took, std::chrono::seconds(25));
}

TEST_F(ServeHttp, SighupRereadsTheSitesAndABadLineKeepsTheOldOnes) {
  ASSERT_TRUE(Start()) << serve_->Log();
  const std::string url = serve_->Url();
  WriteText(Sites(), "north " + sim_->PtyPath() + " 1\nbroken " + sim_->PtyPath() + " 300\n");
  ASSERT_TRUE(serve_->Signal(SIGHUP));
  ASSERT_TRUE(WaitUntil([&] {
    return serve_->Log().find(": line 2: the node \"300\" is no node address from 1 to 247; the 3 "
                              "sites read before stay") != std::string::npos;
  })) << serve_->Log();
  EXPECT_EQ(HttpGet(url + "/probe?target=south").status, 200);
  EXPECT_NE(HttpGet(url + "/metrics").body.find("kvt_exporter_config_last_reload_successful 0\n"),
            std::string::npos);
  WriteText(Sites(), "west " + sim_->PtyPath() + " 2\n");
  ASSERT_TRUE(serve_->Signal(SIGHUP));
  ASSERT_TRUE(WaitUntil([&] {
    return serve_->Log().find("reloaded " + Sites() + ": 1 sites") != std::string::npos;
  })) << serve_->Log();
  EXPECT_EQ(HttpGet(url + "/probe?target=south").status, 404);
  const HttpResult west = HttpGet(url + "/probe?target=west");
  EXPECT_EQ(west.status, 200);
  EXPECT_NE(west.body.find("\nkvt_up{node=\"2\"} 1\n"), std::string::npos) << west.body;
}

TEST_F(ServeHttp, AProbeAfterTheSerialServerRestartedConnectsAgain) {
  ASSERT_TRUE(Start()) << serve_->Log();
  const std::string url = serve_->Url();
  EXPECT_NE(HttpGet(url + "/probe?target=north").body.find("\nkvt_up{node=\"1\",region=\"north\"} 1\n"),
            std::string::npos);
  const int port = PortOf(sim_->PtyPath());
  sim_->Stop();
  EXPECT_NE(HttpGet(url + "/probe?target=north").body.find("\nkvt_up{node=\"1\",region=\"north\"} 0\n"),
            std::string::npos);
  sim_ = Sim("sim2", port);
  ASSERT_FALSE(sim_->PtyPath().empty());
  EXPECT_NE(HttpGet(url + "/probe?target=north").body.find("\nkvt_up{node=\"1\",region=\"north\"} 1\n"),
            std::string::npos)
      << serve_->Log();
}

TEST_F(ServeHttp, TlsAndBasicAuthenticationFromTheWebConfig) {
  e2e::Run("cd " + ShellQuote(dir_) +
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout serve.key -out serve.crt -days 2 "
      "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null");
  const std::string hash = e2e::Run("htpasswd -nbB -C 5 prometheus 'right one' | cut -d: -f2 | tr -d '\\n'");
  ASSERT_EQ(hash.rfind("$2y$", 0), 0u) << hash;
  WriteText(dir_ + "/web.yml", "tls_server_config:\n  cert_file: serve.crt\n  key_file: serve.key\n"
                               "basic_auth_users:\n  prometheus: " + hash + "\n");
  ASSERT_TRUE(Start("--web-config " + ShellQuote(dir_ + "/web.yml"))) << serve_->Log();
  const std::string url = serve_->Url();
  ASSERT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::string ca = "--cacert " + ShellQuote(dir_ + "/serve.crt");
  HttpResult r = HttpGet(url + "/probe?target=north", ca + " -u 'prometheus:right one'");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("\nkvt_up{node=\"1\",region=\"north\"} 1\n"), std::string::npos) << r.body;
  r = HttpGet(url + "/metrics", ca + " -i -u 'prometheus:wrong one'");
  EXPECT_EQ(r.status, 401);
  EXPECT_NE(r.body.find("WWW-Authenticate: Basic realm=\"kvtctl serve\""), std::string::npos)
      << r.body;
  EXPECT_EQ(HttpGet(url + "/", ca + " -u 'someone:right one'").status, 401);
  EXPECT_EQ(HttpGet(url + "/-/healthy", ca).status, 401);
  // Plain HTTP gets no answer from a TLS server.
  EXPECT_NE(HttpGet("http" + url.substr(5) + "/-/healthy", "-u 'prometheus:right one'").status,
            200);
}

TEST_F(ServeHttp, AWebConfigThatDoesNotDoStopsTheStart) {
  WriteText(dir_ + "/web.yml", "basic_auth_users:\n  prometheus: secret\n");
  ASSERT_FALSE(Start("--web-config " + ShellQuote(dir_ + "/web.yml")));
  EXPECT_EQ(serve_->StopHow(), "ended with exit status 4");
  EXPECT_NE(serve_->Log().find("web.yml: line 2: basic_auth_users: prometheus: the password is no "
                               "bcrypt hash"),
            std::string::npos)
      << serve_->Log();
  serve_.reset();
}

}  // namespace
