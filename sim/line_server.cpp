#include "sim/line_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "sim/tcp_listener.h"

namespace sim {
namespace {

// Longest wait with nothing due: the dynamics and the framer's silence check run this often.
constexpr int kIdleWaitMs = 50;
// Wait after a hang-up or a failed read before looking again (never a busy loop).
constexpr int kHangupWaitMs = 100;
// Bytes kept while the peer takes no more.
constexpr size_t kMaxUnsentBytes = 65536;

void Pause(int ms) { poll(nullptr, 0, ms); }

// The TCP connection is over: closed, and nothing of it is left on the line.
void EndConnection(LineEndpoint* endpoint, Line& line, std::vector<uint8_t>* unsent) {
  if (endpoint->fd >= 0) close(endpoint->fd);
  endpoint->fd = -1;
  unsent->clear();
  line.Disconnect();
}

}  // namespace

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

int Serve(LineEndpoint* endpoint, Line& line, const volatile sig_atomic_t* stop,
          std::string* error) {
  const bool tcp = endpoint->listener >= 0;
  const uint64_t start = MonotonicMs();
  auto now = [start] { return MonotonicMs() - start; };
  std::vector<uint8_t> unsent;
  uint8_t buffer[4096];
  int code = 0;
  while (!*stop) {
    const uint64_t t = now();
    line.Advance(t);
    size_t n;
    while ((n = line.Transmit(buffer, sizeof buffer, t)) > 0) {
      if (endpoint->fd >= 0) unsent.insert(unsent.end(), buffer, buffer + n);
    }
    if (unsent.size() > kMaxUnsentBytes) unsent.clear();  // a peer that never reads
    if (!unsent.empty()) {
      const ssize_t written = write(endpoint->fd, unsent.data(), unsent.size());
      if (written > 0) unsent.erase(unsent.begin(), unsent.begin() + written);
    }

    const int64_t due = line.MsUntilTransmit(t);
    int wait = due < 0 ? kIdleWaitMs : static_cast<int>(std::min<int64_t>(due, kIdleWaitMs));
    if (!unsent.empty()) wait = std::min(wait, 10);
    pollfd polled[2];
    nfds_t count = 0;
    if (endpoint->fd >= 0) {
      polled[count++] = {endpoint->fd, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)),
                         0};
    }
    if (tcp) polled[count++] = {endpoint->listener, POLLIN, 0};
    const int ready = poll(polled, count, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      *error = std::string("poll: ") + std::strerror(errno);
      code = 1;
      break;
    }
    if (ready == 0) continue;
    if (tcp && (polled[count - 1].revents & POLLIN)) {
      const int taker = AcceptConnection(endpoint->listener);
      if (taker >= 0) {
        EndConnection(endpoint, line, &unsent);
        endpoint->fd = taker;
        continue;
      }
    }
    if (endpoint->fd < 0) continue;
    const short events = polled[0].revents;
    if (events & POLLNVAL) {
      *error = "the line's descriptor is no longer valid";
      code = 1;
      break;
    }
    if (events & POLLIN) {
      const ssize_t got = read(endpoint->fd, buffer, sizeof buffer);
      if (got > 0) {
        line.Receive(buffer, static_cast<size_t>(got), now());
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (tcp) {
        EndConnection(endpoint, line, &unsent);  // the peer closed it, or it broke
        continue;
      }
      if (got < 0 && !endpoint->isPty && errno != EIO) {
        *error = std::string("read: ") + std::strerror(errno);
        code = 1;
        break;
      }
      Pause(kHangupWaitMs);  // the peer went away; it may come back
      continue;
    }
    if (events & (POLLHUP | POLLERR)) {
      if (tcp) {
        EndConnection(endpoint, line, &unsent);
        continue;
      }
      if (events & POLLERR && !endpoint->isPty) {
        *error = "the device reported an error";
        code = 1;
        break;
      }
      unsent.clear();  // nobody to hear them
      Pause(kHangupWaitMs);
    }
  }
  if (tcp) EndConnection(endpoint, line, &unsent);
  return code;
}

}  // namespace sim
