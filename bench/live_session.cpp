// The live overview on a pseudo-terminal of 80 × 25 (TERM=xterm-256color, KVT_COM1=sim,
// KVT_LIVE=3): the bytes the program writes to the terminal for one live update at the idle menu,
// each update counted between quiet periods of the terminal, over a stretch of the wall clock's
// minute in which the clock line does not change. They are compared with a full redraw of the
// same screen (a resize to 80 × 26 and back).
// Prints what it measures, then its RESULT row of the performance table.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

using bench::Clock;
using bench::MsSince;

constexpr int kPeriodSeconds = 3;
constexpr int kWindowMs = 30000;  // ten periods
// An update changes a few cells: at most this part of a full redraw.
constexpr double kUpdateShare = 0.10;
constexpr int kQuietMs = 250;

int SecondOfMinute() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_sec;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kvt-bench-live-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string directory = pattern;
  int status = 0;
  {
    bench::PtySession s(KVT_BINARY, directory,
                        {{"KVT_COM1", "sim"},
                         {"KVT_COM2", ""},
                         {"KVT_LIVE", std::to_string(kPeriodSeconds)}});
    if (!s.ok()) return 1;
    if (s.WaitFor("TALVORINE", 30000) < 0 || s.WaitFor("LIVE", 30000) < 0) {
      std::printf("the live marker did not show\n");
      return 1;
    }
    s.Collect(kQuietMs, 5000);
    s.Resize(26, kQuietMs);
    const double fullRedraw = static_cast<double>(s.Resize(25, kQuietMs));
    // A window that the clock line's change of the minute does not fall into.
    while (SecondOfMinute() < 1 || SecondOfMinute() > 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    s.Collect(kQuietMs, 5000);
    std::vector<double> updates;
    const auto start = Clock::now();
    for (double left = kWindowMs; left > 0; left = kWindowMs - MsSince(start)) {
      const size_t first = s.ReadSome(static_cast<int>(left) + 1);
      if (first == 0) continue;
      updates.push_back(static_cast<double>(first + s.Collect(kQuietMs, 2000)));
    }
    const double median = bench::Median(updates);
    const double max = bench::Max(updates);
    std::printf("full redraw %.0f bytes; %zu updates in %d s of --live=%d: median %.0f, max %.0f "
                "bytes\n",
                fullRedraw, updates.size(), kWindowMs / 1000, kPeriodSeconds, median, max);
    const double limit = fullRedraw * kUpdateShare;
    bench::Row("terminal",
               bench::Format("bytes: one live update at the menu (--live=%d, KVT_COM1=sim, %zu "
                             "updates in %d s)",
                             kPeriodSeconds, updates.size(), kWindowMs / 1000),
               bench::Format("median %.0f B, max %.0f B (%.1f %%)", median, max,
                             fullRedraw > 0 ? 100.0 * max / fullRedraw : 0.0),
               bench::Format("<= %.0f B (%.0f %%)", limit, kUpdateShare * 100),
               fullRedraw > 0 && !updates.empty() && max <= limit);
    if (fullRedraw <= 0 || updates.empty()) status = 1;
  }
  std::filesystem::remove_all(directory);
  return status;
}
