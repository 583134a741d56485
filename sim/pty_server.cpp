#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace sim {
namespace {

// Longest wait with nothing due: the dynamics and the framer's silence check run this often.
constexpr int kIdleWaitMs = 50;
// Wait after a hang-up or a failed read before looking again (never a busy loop).
constexpr int kHangupWaitMs = 100;
// Response bytes kept while the line takes no more.
constexpr size_t kMaxUnsentBytes = 65536;

bool MakeRaw(int fd, std::string* error) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    *error = std::string("not a terminal: ") + std::strerror(errno);
    return false;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B19200);
  cfsetospeed(&t, B19200);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    *error = std::string("cannot set the line: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void Pause(int ms) { poll(nullptr, 0, ms); }

}  // namespace

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

bool OpenPty(PtyEndpoint* pty, std::string* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    *error = std::string("posix_openpt: ") + std::strerror(errno);
    return false;
  }
  const char* name = nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (name = ptsname(master)) == nullptr) {
    *error = std::string("pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return false;
  }
  const std::string path = name;
  const int keeper = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (keeper < 0) {
    *error = path + ": " + std::strerror(errno);
    close(master);
    return false;
  }
  if (!MakeRaw(keeper, error) || !MakeRaw(master, error)) {
    close(keeper);
    close(master);
    return false;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  pty->master = master;
  pty->keeper = keeper;
  pty->path = path;
  return true;
}

void ClosePty(PtyEndpoint* pty) {
  if (pty->keeper >= 0) close(pty->keeper);
  if (pty->master >= 0) close(pty->master);
  pty->keeper = pty->master = -1;
}

bool OpenTtyDevice(const std::string& path, int* fd, std::string* error) {
  const int device = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (device < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!MakeRaw(device, error)) {
    *error = path + ": " + *error;
    close(device);
    return false;
  }
  tcflush(device, TCIOFLUSH);
  *fd = device;
  return true;
}

int Serve(int fd, bool isPty, Monitor& monitor, const volatile sig_atomic_t* stop,
          std::string* error) {
  const uint64_t start = MonotonicMs();
  auto now = [start] { return MonotonicMs() - start; };
  std::vector<uint8_t> unsent;
  uint8_t buffer[4096];
  while (!*stop) {
    const uint64_t t = now();
    monitor.Advance(t);
    size_t n;
    while ((n = monitor.Transmit(buffer, sizeof buffer, t)) > 0) {
      unsent.insert(unsent.end(), buffer, buffer + n);
    }
    if (unsent.size() > kMaxUnsentBytes) unsent.clear();  // a peer that never reads
    if (!unsent.empty()) {
      const ssize_t written = write(fd, unsent.data(), unsent.size());
      if (written > 0) unsent.erase(unsent.begin(), unsent.begin() + written);
    }

    const int64_t due = monitor.MsUntilTransmit(t);
    int wait = due < 0 ? kIdleWaitMs : static_cast<int>(std::min<int64_t>(due, kIdleWaitMs));
    if (!unsent.empty()) wait = std::min(wait, 10);
    pollfd p{fd, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      *error = std::string("poll: ") + std::strerror(errno);
      return 1;
    }
    if (ready == 0) continue;
    if (p.revents & POLLNVAL) {
      *error = "the line's descriptor is no longer valid";
      return 1;
    }
    if (p.revents & POLLIN) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        monitor.Receive(buffer, static_cast<size_t>(got), now());
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got < 0 && !isPty && errno != EIO) {
        *error = std::string("read: ") + std::strerror(errno);
        return 1;
      }
      Pause(kHangupWaitMs);  // the peer went away; it may come back
      continue;
    }
    if (p.revents & (POLLHUP | POLLERR)) {
      if (p.revents & POLLERR && !isPty) {
        *error = "the device reported an error";
        return 1;
      }
      unsent.clear();  // nobody to hear them
      Pause(kHangupWaitMs);
    }
  }
  return 0;
}

}  // namespace sim
