// The readings logged every period: `kvtctl watch`.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/session.h"
#include "ctl/watch_output.h"
#include "ctl/watch_rows.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/one_line_text.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/safe_point.h"
#include "pc/serial_ports.h"

namespace {

// The longest default wait for a byte: the live overview's. A read that fails is tried again at
// the next period, not at once.
constexpr int kWatchTimeoutMs = 2000;
// The wait between periods ends at least this often to see a stop signal.
constexpr uint32_t kStopCheckMs = 250;
constexpr char kMissedText[] = "MISSED: the read before ran into this period";

// The first SIGINT, SIGTERM or SIGHUP ends watching after the current period; a second ends the
// program at once, as the session's signals do.
volatile sig_atomic_t gStopSignal = 0;

void OnStopSignal(int sig) {
  if (gStopSignal) {
    pc::RequestTermination(sig);
  } else {
    gStopSignal = sig;
  }
}

void InstallStopSignals() {
  gStopSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
  }
}

// watch's own defaults: each read waits half the period at most 2000 ms, once, and the zones
// follow the status at once; what the command line gives holds.
CtlOptions WatchSessionOptions(const CtlOptions& options) {
  CtlOptions session = options;
  if (session.timeoutMs == 0) session.timeoutMs = std::min(kWatchTimeoutMs, options.everySeconds * 500);
  if (session.attempts == 0) session.attempts = 1;
  if (!session.pauseGiven) session.pauseMs = 0;
  return session;
}

// A failed read as its row says it: the link's words, and why the port is silent when the host
// knows.
std::string ReadFailureText(LinkResult result) {
  std::string text = LinkFailureText(SessionLink(), result);
  const std::string problem = pc::SerialPortProblem(SessionLink().port);
  if (!problem.empty()) text += ": " + problem;
  return OneLineText(text);
}

// Waits for the program's clock to reach dueMs; false when a stop signal came first.
bool WaitUntil(uint64_t dueMs) {
  for (uint64_t now = pc::NowMs(); now < dueMs && !gStopSignal; now = pc::NowMs()) {
    pc::Delay(static_cast<uint32_t>(std::min<uint64_t>(dueMs - now, kStopCheckMs)));
  }
  return !gStopSignal;
}

class Watch {
 public:
  explicit Watch(const CtlOptions& options)
      : port_(options.port),
        node_(options.node),
        line_(options.jsonlPath.empty() ? WatchCsvLine : WatchJsonLine) {}

  // The period's rows: its zones, or the error that kept them. The system block is read first
  // when it is not known (the first read, and the first after a failure: the monitor may have
  // been set up anew meanwhile). *summary: the read for the status line.
  std::string Read(int64_t utcMs, std::string* summary) {
    LinkResult result = LINK_OK;
    if (!systemKnown_) result = Request(OP_READ_SYSTEM_PARAMS, ReadSystemParams);
    if (result == LINK_OK) result = Request(OP_READ_STATUS, ReadStatus);
    if (result == LINK_OK) result = Request(OP_READ_ZONES, ReadZones);
    systemKnown_ = result == LINK_OK;
    lastFailed_ = result != LINK_OK;
    if (result != LINK_OK) {
      *summary = ReadFailureText(result);
      return line_(WatchErrorRow(utcMs, port_, node_, *summary));
    }
    std::string rows;
    const std::vector<WatchRow> zones = WatchZoneRows(DeviceImage, utcMs, port_, node_);
    for (const WatchRow& row : zones) rows += line_(row);
    *summary = std::to_string(zones.size()) + (zones.size() == 1 ? " zone" : " zones");
    return rows;
  }

  // A period that the read before ran into, past its end.
  std::string Missed(int64_t utcMs, std::string* summary) {
    lastFailed_ = true;
    *summary = kMissedText;
    return line_(WatchErrorRow(utcMs, port_, node_, kMissedText));
  }

  bool LastFailed() const { return lastFailed_; }

 private:
  std::string port_;
  int node_;
  std::string (*line_)(const WatchRow&);
  bool systemKnown_ = false;
  bool lastFailed_ = false;
};

}  // namespace

int RunWatch(const CtlOptions& options) {
  const bool jsonl = !options.jsonlPath.empty();
  const std::string pattern = jsonl               ? options.jsonlPath
                              : options.csvPath.empty() ? std::string("-")
                                                        : options.csvPath;
  WatchOutput output(pattern, jsonl ? std::string() : WatchCsvHeader());
  // The status line goes on standard error while it is a terminal, unless the rows go there.
  const bool statusLine = pattern != "-" || isatty(STDOUT_FILENO) != 1;
  if (int code = OpenSession(WatchSessionOptions(options))) return code;
  InstallStopSignals();
  SetFailureLines(false);
  Watch watch(options);
  const uint64_t periodMs = static_cast<uint64_t>(options.everySeconds) * 1000;
  // The first period at the next whole second, each other one a period after it on the
  // program's clock, so that the periods do not drift whatever a read takes.
  const int64_t utcStart = pc::UtcMs();
  const int64_t firstUtc = (utcStart + 999) / 1000 * 1000;
  const uint64_t firstMs = pc::NowMs() + static_cast<uint64_t>(firstUtc - utcStart);
  // A file that cannot be written is told before the first read.
  int code = output.Prepare(firstUtc, pc::NowMs());
  if (code != EXIT_DONE) return code;
  for (long k = 0; options.count == 0 || k < options.count; ++k) {
    const uint64_t dueMs = firstMs + static_cast<uint64_t>(k) * periodMs;
    const int64_t utc = firstUtc + k * static_cast<int64_t>(periodMs);
    if (!WaitUntil(dueMs)) break;
    std::string summary;
    const std::string rows = pc::NowMs() >= dueMs + periodMs ? watch.Missed(utc, &summary)
                                                             : watch.Read(utc, &summary);
    code = output.Write(utc, pc::NowMs(), rows);
    if (code != EXIT_DONE) break;
    if (statusLine) {
      ShowProgressLine(pc::UtcIsoText(utc) + " node " + std::to_string(options.node) + ": " +
                       summary + " -> " + output.CurrentName());
    }
    if (gStopSignal) break;
  }
  ShowProgressLine("");
  if (const int closed = output.Close(); code == EXIT_DONE) code = closed;
  if (code == EXIT_DONE && watch.LastFailed()) code = EXIT_LINK;
  return code;
}
