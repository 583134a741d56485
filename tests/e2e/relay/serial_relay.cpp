// serial-relay: a line between the program and a simulated monitor with the habits of real
// adapters. It makes a pseudo-terminal for the program (its path the first line on standard
// output) and passes bytes between it and the tty named by --to:
//
//   --delay MS   every byte, either way, is passed on MS milliseconds after it came (a USB
//                adapter's latency timer)
//   --split MS   the monitor's bytes reach the program one at a time, MS milliseconds apart
//   --echo       every byte from the program is also sent back to it (a 2-wire RS-485 adapter)
//
// It serves until SIGTERM or SIGINT.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

namespace {

volatile sig_atomic_t gStop = 0;
void OnStop(int) { gStop = 1; }

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "serial-relay: %s\n", message.c_str());
  return 1;
}

// Bytes on their way to one side, each with the moment it is due.
struct Outgoing {
  struct Byte {
    uint64_t dueMs;
    uint8_t value;
  };
  std::deque<Byte> bytes;

  // spacingMs > 0: no two bytes leave closer together than that.
  void Add(const uint8_t* data, size_t size, uint64_t dueMs, int spacingMs) {
    for (size_t i = 0; i < size; ++i) {
      uint64_t due = dueMs;
      if (spacingMs > 0 && !bytes.empty()) due = std::max(due, bytes.back().dueMs + spacingMs);
      bytes.push_back({due, data[i]});
    }
  }
  // Writes what is due; one byte at a time when spaced.
  void Send(int fd, uint64_t nowMs, bool oneAtATime) {
    uint8_t chunk[4096];
    size_t n = 0;
    while (n < sizeof chunk && !bytes.empty() && bytes.front().dueMs <= nowMs) {
      chunk[n++] = bytes.front().value;
      bytes.pop_front();
      if (oneAtATime) break;
    }
    size_t done = 0;
    while (done < n) {
      const ssize_t w = write(fd, chunk + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // the peer is not there or backed up: what is left is dropped
      }
    }
  }
  int MsUntilDue(uint64_t nowMs) const {
    if (bytes.empty()) return -1;
    return bytes.front().dueMs <= nowMs ? 0 : static_cast<int>(bytes.front().dueMs - nowMs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string to;
  int delayMs = 0, splitMs = 0;
  bool echo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--to" && i + 1 < argc) {
      to = argv[++i];
    } else if (a == "--delay" && i + 1 < argc) {
      delayMs = std::atoi(argv[++i]);
    } else if (a == "--split" && i + 1 < argc) {
      splitMs = std::atoi(argv[++i]);
    } else if (a == "--echo") {
      echo = true;
    } else {
      return Fail("usage: serial-relay --to TTY [--delay MS] [--split MS] [--echo]");
    }
  }
  if (to.empty()) return Fail("give --to TTY");

  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const int device = open(to.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (device < 0 || !MakeRaw(device)) return Fail(to + ": " + std::strerror(errno));
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    return Fail(std::string("pseudo-terminal: ") + std::strerror(errno));
  }
  const std::string path = ptsname(master);
  // Kept open here, so the program may close and open its end without a hang-up.
  const int keeper = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (keeper < 0 || !MakeRaw(keeper) || !MakeRaw(master)) return Fail(path + ": cannot set up");
  std::printf("%s\n", path.c_str());
  std::fflush(stdout);

  Outgoing toProgram, toMonitor;
  uint8_t buffer[4096];
  while (!gStop) {
    const uint64_t now = NowMs();
    toProgram.Send(master, now, splitMs > 0);
    toMonitor.Send(device, now, false);
    int wait = 50;
    for (const Outgoing* o : {&toProgram, &toMonitor}) {
      const int due = o->MsUntilDue(NowMs());
      if (due >= 0) wait = std::min(wait, due);
    }
    pollfd fds[2] = {{master, POLLIN, 0}, {device, POLLIN, 0}};
    if (poll(fds, 2, wait) < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("poll: ") + std::strerror(errno));
    }
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        const uint64_t at = NowMs() + static_cast<uint64_t>(delayMs);
        toMonitor.Add(buffer, static_cast<size_t>(n), at, 0);
        if (echo) toProgram.Add(buffer, static_cast<size_t>(n), at, splitMs);
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(device, buffer, sizeof buffer);
      if (n > 0) {
        toProgram.Add(buffer, static_cast<size_t>(n), NowMs() + static_cast<uint64_t>(delayMs),
                      splitMs);
      }
    }
    // A hang-up on either side (no reader yet): look again shortly instead of spinning.
    if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR)) poll(nullptr, 0, 10);
  }
  close(keeper);
  close(master);
  close(device);
  return 0;
}
