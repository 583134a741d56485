#include "ser2net_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim_fixture.h"
#include "tmux_session.h"

namespace e2e {
namespace {

// Free ports of the loopback interface, held together so that no two are the same.
bool FreePorts(int* ports, int count) {
  std::vector<int> fds;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
         getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0;
    if (fd >= 0) fds.push_back(fd);
    ports[i] = ntohs(a.sin_port);
  }
  for (int fd : fds) close(fd);
  return ok;
}

// Whether something listens on 127.0.0.1:port (the kernel's table, without connecting: a
// connection would make ser2net open the device).
bool Listening(int port) {
  std::ifstream in("/proc/net/tcp");
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string slot, address, remote, state;
    if (words >> slot >> address >> remote >> state && address == local && state == "0A") {
      return true;
    }
  }
  return false;
}

}  // namespace

Ser2netServer::Ser2netServer(const std::string& dir, const std::string& device) : dir_(dir) {
  if (access(PROGRAM, X_OK) != 0) {
    ADD_FAILURE() << PROGRAM << " is missing: scripts/install-deps.sh installs ser2net";
    return;
  }
  if (!FreePorts(ports_, 3)) {
    ADD_FAILURE() << "no free TCP ports";
    return;
  }
  const char* const accepters[] = {"tcp", "telnet(rfc2217),tcp", "telnet,tcp"};
  std::ofstream config(dir_ + "/ser2net.yaml");
  config << "%YAML 1.1\n---\n";
  for (int i = 0; i < 3; ++i) {
    config << "connection: &c" << i << "\n"
           << "  accepter: " << accepters[i] << ",127.0.0.1," << ports_[i] << "\n"
           << "  connector: serialdev," << device << ",9600n81,local\n";
  }
  config.close();
  Start();
}

std::string Ser2netServer::Name(Accepter accepter, const std::string& scheme) const {
  return scheme + "127.0.0.1:" + std::to_string(ports_[accepter]);
}

void Ser2netServer::Stop() { process_.reset(); }

bool Ser2netServer::Start() {
  // -n: in the foreground; -u: no UUCP lock files (the tests' ptys are theirs alone).
  process_ = std::make_unique<ChildProcess>(
      "ser2net", std::string(PROGRAM) + " -n -u -P " + ShellQuote(dir_ + "/ser2net.pid") + " -c " +
                     ShellQuote(dir_ + "/ser2net.yaml") + " >>" +
                     ShellQuote(dir_ + "/ser2net.log") + " 2>&1");
  const bool up = WaitUntil(
      [&] {
        return !process_->EndedHow().empty() ||
               (Listening(ports_[0]) && Listening(ports_[1]) && Listening(ports_[2]));
      },
      LONG_WAIT, "ser2net to listen");
  const std::string ended = process_->EndedHow();
  if (!ended.empty()) {
    ADD_FAILURE() << "ser2net " << ended << ":\n" << Log();
    process_->Reap();
    process_.reset();
    return false;
  }
  return up;
}

std::string Ser2netServer::Log() const { return ReadFile(dir_ + "/ser2net.log"); }

}  // namespace e2e
