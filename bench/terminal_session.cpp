// The real program on a pseudo-terminal of 80 × 25 (TERM=xterm-256color, KVT_COM1=sim, in a
// working directory of its own): the time to its first drawn screen and to the menu bar after
// the start-up poll, the bytes it writes for each interaction, counted between quiet periods of
// the terminal, and its reaction to a key typed at the idle menu (key sent to first byte drawn).
// The bytes are compared with a full redraw of its own 80 × 25 screen at the menu, which it makes
// when the terminal is resized (to 80 × 26 and back).
// Prints what it measures, then one RESULT line per row of the performance table.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using bench::Clock;
using bench::MsSince;

// A terminal interaction may write at most this part of a full redraw; the idle clock this part
// in a second.
constexpr double kInteractionShare = 0.25;
// The first full screen comes in two drawings, as start-up makes it: the overview's frames over
// the whole screen, then the poll's window over them; with the terminal's set-up, at most this
// many full redraws.
constexpr double kFirstScreenShare = 1.25;
constexpr double kIdleShare = 0.02;
// Start-up: the first screen within this time (about twice the longest it takes); the menu bar within the poll's own time (6 s of
// waits, 2 s at the end, 1.32 s of line time for the seven blocks at 19200 baud) and this slack.
constexpr double kFirstScreenLimitMs = 10;
constexpr double kPollMs = 6000 + 2000 + 1324;
constexpr double kPollSlackMs = 500;
// A pause of the terminal output this long ends an interaction's bytes.
constexpr int kQuietMs = 250;
// Reaction to a key typed at the idle menu: this many keys, their median within this time. Escape
// waits the terminal's escape delay for what may follow it: its reaction within that and a little.
constexpr int kReactionKeys = 20;
constexpr double kReactionMedianLimitMs = 1;
constexpr double kEscapeDelayMs = 25, kEscapeSlackMs = 3;

// The program under test, as make bench runs it: the built-in simulated monitor on COM1.
class Session : public bench::PtySession {
 public:
  explicit Session(const std::string& directory)
      : PtySession(KVT_BINARY, directory, {{"KVT_COM1", "sim"}, {"KVT_COM2", ""}}) {}
  // Sends keys as typed, then counts the bytes of the program's answer.
  size_t Keys(const std::string& keys) { return Type(keys) ? Collect(kQuietMs, 5000) : 0; }
  // Sends a key after the program has been idle a while; the milliseconds until its first byte
  // on the terminal (−1 when none comes within a second).
  double Reaction(const std::string& key) {
    Collect(kQuietMs, 5000);
    const auto sent = Clock::now();
    if (!Type(key)) return -1;
    while (MsSince(sent) < 1000) {
      if (ReadSome(1000) > 0) return MsSince(sent);
    }
    return -1;
  }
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
    // Reaction: the File pull-down opened from the idle menu, and closed again with Escape, each
    // after the program has been idle a while.
    std::vector<double> reactions, escapes;
    bool reacted = true;
    for (int i = 0; i < kReactionKeys; ++i) {
      const double ms = s.Reaction("f");
      reacted &= ms >= 0;
      if (ms >= 0) reactions.push_back(ms);
      const double escape = s.Reaction(kEscape);
      reacted &= escape >= 0;
      if (escape >= 0) escapes.push_back(escape);
    }
    std::printf("reaction to f at the idle menu, %d keys: median %.2f ms, max %.2f ms\n",
                kReactionKeys, bench::Median(reactions), bench::Max(reactions));
    std::printf("reaction to Escape in the pull-down, %d keys: median %.2f ms, max %.2f ms\n",
                kReactionKeys, bench::Median(escapes), bench::Max(escapes));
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
    s.Resize(26, kQuietMs);
    const double fullRedraw = static_cast<double>(s.Resize(25, kQuietMs));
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
    bench::Row(
        "reaction",
        bench::Format("a key at the idle menu to its first byte drawn (f, %d keys)", kReactionKeys),
        bench::Format("median %.2f ms, max %.2f ms", bench::Median(reactions),
                      bench::Max(reactions)),
        bench::Format("median < %.0f ms", kReactionMedianLimitMs),
        reacted && bench::Median(reactions) < kReactionMedianLimitMs);
    bench::Row("reaction",
               bench::Format("Escape in the File pull-down to its first byte drawn (%d keys)",
                             kReactionKeys),
               bench::Format("median %.2f ms, max %.2f ms", bench::Median(escapes),
                             bench::Max(escapes)),
               bench::Format("median <= %.0f ms (escape delay %.0f + %.0f)",
                             kEscapeDelayMs + kEscapeSlackMs, kEscapeDelayMs, kEscapeSlackMs),
               reacted && !escapes.empty() &&
                   bench::Median(escapes) <= kEscapeDelayMs + kEscapeSlackMs);
    if (menuMs < 0) status = 1;
  }
  std::filesystem::remove_all(directory);
  return status;
}
