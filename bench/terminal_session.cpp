// The real program on a pseudo-terminal of 80 × 25 (TERM=xterm-256color, KVT_COM1=sim, in a
// working directory of its own): the time to its first drawn screen and to the menu bar after
// the start-up poll, its memory after start-up, and the bytes it writes for each interaction,
// counted between quiet periods of the terminal. They are compared with a full redraw of its own
// 80 × 25 screen at the menu, which it makes when the terminal is resized (to 80 × 26 and back).
// Prints what it measures, then one RESULT line per row of the performance table.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A terminal interaction may write at most this part of a full redraw; the idle clock this part
// in a second.
constexpr double kInteractionShare = 0.25;
// The first full screen comes in two drawings, as start-up makes it: the overview's frames over
// the whole screen, then the poll's window over them; with the terminal's set-up, at most this
// many full redraws.
constexpr double kFirstScreenShare = 1.25;
constexpr double kIdleShare = 0.02;
// The program's memory after start-up, at most.
constexpr long kMemoryLimitKb = 8 * 1024;
// Start-up: the first screen within this time; the menu bar within the poll's own time (6 s of
// waits, 2 s at the end, 1.32 s of line time for the seven blocks at 19200 baud) and this slack.
constexpr double kFirstScreenLimitMs = 500;
constexpr double kPollMs = 6000 + 2000 + 1324;
constexpr double kPollSlackMs = 500;
// A pause of the terminal output this long ends an interaction's bytes.
constexpr int kQuietMs = 250;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

class Session {
 public:
  Session(const std::string& directory) {
    winsize size{25, 80, 0, 0};
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("KVT_COM1", "sim", 1);
      unsetenv("KVT_COM2");
      execl(KVT_BINARY, KVT_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Keep reading: the program gives the terminal back before it ends.
      Collect(100, 2000);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return pid_ > 0 && master_ >= 0; }
  pid_t Pid() const { return pid_; }
  Clock::time_point Start() const { return start_; }
  const std::string& All() const { return all_; }

  // Reads what comes within timeoutMs; the byte count (0 on a time-out).
  size_t ReadSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return 0;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return 0;
    all_.append(buf, static_cast<size_t>(n));
    return static_cast<size_t>(n);
  }
  // Bytes until the output has been quiet for quietMs (or maxMs have passed).
  size_t Collect(int quietMs, int maxMs) {
    const auto start = Clock::now();
    size_t total = 0;
    while (MsSince(start) < maxMs) {
      const size_t n = ReadSome(quietMs);
      if (n == 0) break;
      total += n;
    }
    return total;
  }
  // Bytes of the full redraw that a resize to rows × 80 makes.
  size_t Resize(int rows) {
    winsize size{static_cast<unsigned short>(rows), 80, 0, 0};
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) return 0;
    return Collect(kQuietMs, 5000);
  }
  // Bytes written during ms milliseconds.
  size_t CollectFor(int ms) {
    const auto start = Clock::now();
    size_t total = 0;
    for (double left = ms; left > 0; left = ms - MsSince(start)) {
      total += ReadSome(static_cast<int>(left) + 1);
    }
    return total;
  }
  // Reads until text has been written; the time from the start, or −1 after maxMs.
  double WaitFor(const std::string& text, int maxMs) {
    while (all_.find(text) == std::string::npos) {
      if (MsSince(start_) > maxMs) return -1;
      ReadSome(100);
    }
    return MsSince(start_);
  }
  // Sends keys as typed, then counts the bytes of the program's answer.
  size_t Keys(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return 0;
    return Collect(kQuietMs, 5000);
  }

 private:
  Clock::time_point start_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string all_;
};

const std::string kEscape = "\x1b";
// Down as the terminal sends it in keypad mode (xterm's kcud1).
const std::string kDown = "\x1bOB";
const std::string kEnter = "\r";

}  // namespace

int main() {
  // A working directory with a few files, for the Directory list.
  char pattern[] = "/tmp/kvt-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string directory = pattern;
  for (int i = 1; i <= 12; ++i) {
    std::ofstream(directory + bench::Format("/SITE%02d.CFG", i)) << "x";
  }

  int status = 0;
  {
    Session s(directory);
    if (!s.ok()) return 1;
    s.ReadSome(10000);
    const double firstMs = MsSince(s.Start());
    // The first full screen: the overview's frames and the poll's window with its first line.
    const double firstFullMs = s.WaitFor("GETTING", 10000);
    s.Collect(50, 1000);
    const size_t firstScreen = s.All().size();
    const double menuMs = s.WaitFor("TALVORINE", 30000);
    s.Collect(kQuietMs * 2, 5000);
    const size_t startup = s.All().size();
    const long rss = bench::StatusKb(s.Pid(), "VmRSS"), hwm = bench::StatusKb(s.Pid(), "VmHWM");
    std::printf(
        "first bytes after %.0f ms; first full screen after %.0f ms, %zu bytes; menu bar "
        "after %.0f ms, %zu bytes until then\n",
        firstMs, firstFullMs, firstScreen, menuMs, startup);

    struct Step {
      const char* what;
      std::string keys;
      bool counted;
      size_t bytes = 0;
    };
    Step steps[] = {
        {"open the File pull-down", "f", true},
        {"close the File pull-down", kEscape, true},
        {"open the Edit pull-down", "e", true},
        {"close the Edit pull-down", kEscape, true},
        {"open the KVT pull-down", "k", true},
        {"close the KVT pull-down", kEscape, true},
        {"open the Diagnostics pull-down", "d", true},
        {"close the Diagnostics pull-down", kEscape, true},
        {"open the Quit pull-down", "q", true},
        {"close the Quit pull-down", kEscape, true},
        {"open the Directory list (File, Directory)", "fd", false},
        {"one arrow key in the Directory list", kDown, true},
        {"close the Directory list and the File pull-down", kEscape + kEscape, false},
    };
    for (Step& step : steps) {
      step.bytes = s.Keys(step.keys);
      std::printf("%-50s %6zu bytes\n", step.what, step.bytes);
    }
    // The clock line shows minutes: wait at the menu until just past the next minute of the
    // wall clock, so that the bytes counted hold one update of it.
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const int idleMs = (60 - local.tm_sec) * 1000 + 1500;
    const size_t minuteUpdate = s.CollectFor(idleMs);
    const double perSecond = static_cast<double>(minuteUpdate) / 60;
    std::printf("idle at the menu: %zu bytes in %.1f s, through one change of the minute\n",
                minuteUpdate, idleMs / 1000.0);
    s.Resize(26);
    const double fullRedraw = static_cast<double>(s.Resize(25));
    std::printf("full redraw of the menu screen (resized back to 80 x 25): %.0f bytes\n",
                fullRedraw);
    if (fullRedraw <= 0) status = 1;

    bench::Row("start-up", "time to the first drawn screen (first bytes)",
               bench::Format("%.0f ms", firstMs), bench::Format("< %.0f ms", kFirstScreenLimitMs),
               firstMs < kFirstScreenLimitMs);
    bench::InfoRow("start-up", "time to the first full screen (frames and poll window)",
                   bench::Format("%.0f ms", firstFullMs));
    bench::Row("start-up", "time to the menu bar after the start-up poll",
               menuMs < 0 ? "not seen" : bench::Format("%.0f ms", menuMs),
               bench::Format("< %.0f ms (poll %.0f + %.0f)", kPollMs + kPollSlackMs, kPollMs,
                             kPollSlackMs),
               menuMs >= 0 && menuMs < kPollMs + kPollSlackMs);
    const auto share = [&](double n) { return 100.0 * n / fullRedraw; };
    bench::InfoRow("terminal", "bytes: full redraw of 80 x 25 (the menu screen)",
                   bench::Format("%.0f B", fullRedraw));
    bench::Row("terminal", "bytes: start-up to the first full screen",
               bench::Format("%zu B (%.0f %%)", firstScreen, share(firstScreen)),
               bench::Format("<= %.0f B (%.0f %%)", fullRedraw * kFirstScreenShare,
                             kFirstScreenShare * 100),
               firstScreen <= fullRedraw * kFirstScreenShare);
    bench::InfoRow("terminal", "bytes: whole start-up through the menu bar",
                   bench::Format("%zu B (%.0f %%)", startup, share(startup)));
    const double limit = fullRedraw * kInteractionShare;
    const std::string goal = bench::Format("<= %.0f B (%.0f %%)", limit, kInteractionShare * 100);
    for (const Step& step : steps) {
      const std::string what = std::string("bytes: ") + step.what;
      const std::string measured = bench::Format("%zu B (%.1f %%)", step.bytes, share(step.bytes));
      if (step.counted) {
        bench::Row("terminal", what, measured, goal, step.bytes > 0 && step.bytes <= limit);
      } else {
        bench::InfoRow("terminal", what, measured);
      }
    }
    bench::InfoRow("terminal", "bytes: the idle clock's update at a change of the minute",
                   bench::Format("%zu B (%.1f %%)", minuteUpdate, share(minuteUpdate)));
    bench::Row("terminal", "bytes: one second of the idle clock (a minute's update / 60)",
               bench::Format("%.1f B (%.2f %%)", perSecond, share(perSecond)),
               bench::Format("<= %.0f B (%.0f %%)", fullRedraw * kIdleShare, kIdleShare * 100),
               perSecond <= fullRedraw * kIdleShare);
    bench::MemoryRows("kvt", rss, hwm, kMemoryLimitKb);
    if (menuMs < 0) status = 1;
  }
  std::filesystem::remove_all(directory);
  return status;
}
