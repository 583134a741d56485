// The real program's reaction on the line: kvt on a pseudo-terminal of its own, its COM1 a pty
// whose other side this program relays to kvt-sim --pty --no-pacing (which answers at once).
// Each step of Get Setup shows its message, waits 1000 ms and sends its request; the time from
// the end of one response to the first byte of the next request, less that wait, is what the
// program itself adds: taking the response in, checking it, drawing, and the wait's accuracy.
// The start-up poll and then Get Setup from the KVT menu, three times, give the gaps.
// Prints what it measures, then one RESULT line per row of the performance table.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using bench::Clock;
using bench::MsSince;

// The wait of each Get Setup step before its request.
constexpr double kStepWaitMs = 1000;
// A gap between these held a step's wait; shorter ones are between the requests of a step,
// longer ones between two Get Setups.
constexpr double kWaitedGapMs = 500, kBetweenSetupsMs = 1500;
constexpr double kMedianLimitMs = 2, kMaxLimitMs = 5;
constexpr int kGetSetups = 3;
// The line is quiet this long after a Get Setup (its window stays 2 s after the last step).
constexpr double kLineQuietMs = 2500;

class Relay {
 public:
  // kvtSide: the pty master whose slave kvt opens; simSide: kvt-sim's pty, opened here.
  Relay(int kvtSide, int simSide, bench::PtySession* terminal)
      : kvt_(kvtSide), sim_(simSide), terminal_(terminal) {}

  // Moves bytes both ways (and reads kvt's terminal) for up to ms, or until done() holds.
  template <typename Done>
  void Run(double ms, Done done) {
    const auto start = Clock::now();
    while (MsSince(start) < ms && !done()) {
      pollfd fds[3] = {{kvt_, POLLIN, 0}, {sim_, POLLIN, 0}, {terminal_->Master(), POLLIN, 0}};
      if (poll(fds, 3, 50) <= 0) continue;
      uint8_t buf[4096];
      if (fds[0].revents & POLLIN) {
        const ssize_t n = read(kvt_, buf, sizeof buf);
        if (n > 0) {
          if (responseEnded_) {
            gaps_.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - lastResponse_).count());
            responseEnded_ = false;
          }
          ++requests_;
          lastLine_ = Clock::now();
          WriteAll(sim_, buf, static_cast<size_t>(n));
        }
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = read(sim_, buf, sizeof buf);
        if (n > 0) {
          WriteAll(kvt_, buf, static_cast<size_t>(n));
          lastResponse_ = lastLine_ = Clock::now();
          responseEnded_ = true;
        }
      }
      if (fds[2].revents & POLLIN) terminal_->ReadSome(0);
    }
  }

  int Requests() const { return requests_; }
  double QuietMs() const { return MsSince(lastLine_); }
  const std::vector<double>& Gaps() const { return gaps_; }

 private:
  static void WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd, data, size);
      if (n > 0) {
        data += n;
        size -= static_cast<size_t>(n);
      } else {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 10);
      }
    }
  }

  int kvt_, sim_;
  bench::PtySession* terminal_;
  Clock::time_point lastResponse_{}, lastLine_ = Clock::now();
  bool responseEnded_ = false;
  int requests_ = 0;
  std::vector<double> gaps_;
};

int OpenRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

}  // namespace

int main() {
  bench::Child sim({KVT_SIM_BINARY, "--pty", "--no-pacing"});
  const std::string simPty = sim.FirstLine(5000);
  const int simSide = simPty.empty() ? -1 : OpenRaw(simPty);
  int kvtSide = -1, keeper = -1;
  char kvtPty[256] = {};
  if (simSide < 0 || openpty(&kvtSide, &keeper, kvtPty, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "the ptys could not be opened\n");
    return 1;
  }
  fcntl(kvtSide, F_SETFL, O_NONBLOCK);
  char pattern[] = "/tmp/kvt-bench-line-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string directory = pattern;

  int status = 0;
  {
    bench::PtySession kvt(KVT_BINARY, directory, {{"KVT_COM1", kvtPty}, {"KVT_COM2", ""}});
    Relay relay(kvtSide, simSide, &kvt);
    const auto atMenu = [&] { return kvt.All().find("TALVORINE") != std::string::npos; };
    relay.Run(30000, atMenu);
    relay.Run(30000, [&] { return relay.QuietMs() > kLineQuietMs; });
    for (int i = 0; i < kGetSetups; ++i) {
      const int before = relay.Requests();
      kvt.Type("k");  // the KVT pull-down, whose first item is Get Setup
      relay.Run(1000, [] { return false; });
      kvt.Type("\r");
      relay.Run(30000, [&] { return relay.Requests() > before && relay.QuietMs() > kLineQuietMs; });
    }
    std::vector<double> reactions;
    std::printf("gaps between a response and the next request (ms):");
    for (double gap : relay.Gaps()) {
      std::printf(" %.2f", gap);
      if (gap > kWaitedGapMs && gap < kBetweenSetupsMs) reactions.push_back(gap - kStepWaitMs);
    }
    std::printf("\n%d requests; %zu gaps with a step's wait\n", relay.Requests(), reactions.size());
    if (!atMenu()) status = 1;
    const double median = bench::Median(reactions), max = bench::Max(reactions);
    const double min =
        reactions.empty() ? 0 : *std::min_element(reactions.begin(), reactions.end());
    // A negative one would be a wait shorter than its 1000 ms.
    bench::Row(
        "reaction",
        bench::Format("end of a response to the next request, less the step's %.0f ms "
                      "wait (kvt-sim --no-pacing, %zu gaps)",
                      kStepWaitMs, reactions.size()),
        bench::Format("median %.2f ms, max %.2f ms, min %.2f ms", median, max, min),
        bench::Format("median < %.0f ms, max < %.0f ms, min >= 0", kMedianLimitMs, kMaxLimitMs),
        reactions.size() >= 6 && min >= 0 && median < kMedianLimitMs && max < kMaxLimitMs);
  }
  close(keeper);
  close(kvtSide);
  close(simSide);
  std::filesystem::remove_all(directory);
  return status;
}
