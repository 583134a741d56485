// The program's own waits on the host clock, through its own code (headless, nothing on the
// serial ports): Delay(1000) and WaitFor of one second, each timed against the host's monotonic
// clock, with the wake-ups (voluntary context switches) they cost. Delay counts milliseconds;
// WaitFor reads the DOS clock, which counts hundredths, so it ends when the hundredths read one
// second on: 990 to 1000 ms after its start. Its wake-ups are the BIOS timer's 18.2 ticks a
// second, its own end, and the short sleeps that follow activity.
// Prints what it measures, then one RESULT line per row of the performance table.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pc/machine.h"
#include "pc/safe_point.h"
#include "tui/datetime/waits.h"

namespace {

constexpr int kWaits = 5;

long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

struct Timed {
  std::vector<double> ms;
  double wakeUpsPerSecond = 0;
};

template <typename Wait>
Timed TimeWaits(Wait wait) {
  Timed t;
  const long switches = VoluntarySwitches();
  double total = 0;
  for (int i = 0; i < kWaits; ++i) {
    const auto start = bench::Clock::now();
    wait();
    t.ms.push_back(bench::MsSince(start));
    total += t.ms.back();
  }
  t.wakeUpsPerSecond = static_cast<double>(VoluntarySwitches() - switches) / (total / 1000);
  return t;
}

std::string Range(const std::vector<double>& ms) {
  double low = ms.empty() ? 0 : ms[0];
  for (double m : ms) low = std::min(low, m);
  return bench::Format("%.1f-%.1f ms", low, bench::Max(ms));
}

bool Within(const std::vector<double>& ms, double low, double high) {
  for (double m : ms) {
    if (m < low || m > high) return false;
  }
  return !ms.empty();
}

}  // namespace

int main() {
  pc::MachineOptions options;
  options.headless = true;  // on the host clock
  options.com1 = "none";
  options.com2 = "none";
  std::string error;
  if (!pc::StartMachine(options, &error)) {
    std::fprintf(stderr, "the machine did not start: %s\n", error.c_str());
    return 1;
  }
  const Timed delay = TimeWaits([] { pc::Delay(1000); });
  const Timed waitFor = TimeWaits([] { WaitFor(0, 0, 1, 0); });
  pc::StopMachine();
  for (const auto& [name, t] :
       {std::pair{"Delay(1000)", &delay}, {"WaitFor(0, 0, 1, 0)", &waitFor}}) {
    std::printf("%-20s", name);
    for (double m : t->ms) std::printf(" %.2f", m);
    std::printf(" ms; %.1f wake-ups a second\n", t->wakeUpsPerSecond);
  }

  bench::Row("waits", bench::Format("Delay(1000), %d waits (host clock)", kWaits),
             bench::Format("%s, %.1f wake-ups/s", Range(delay.ms).c_str(), delay.wakeUpsPerSecond),
             "1000-1002 ms", Within(delay.ms, 1000, 1002));
  bench::Row(
      "waits", bench::Format("WaitFor one second, %d waits (DOS clock in hundredths)", kWaits),
      bench::Format("%s, %.1f wake-ups/s", Range(waitFor.ms).c_str(), waitFor.wakeUpsPerSecond),
      "990-1002 ms", Within(waitFor.ms, 990, 1002));
  return 0;
}
