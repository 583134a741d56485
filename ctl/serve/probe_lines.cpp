#include "ctl/serve/probe_lines.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/link_session.h"

namespace {

// What a read takes besides its silent attempts: the worker's start of the machine and the
// connection, and the wait before a retry.
constexpr uint64_t kReadOverheadMs = 100;
constexpr int kRetryWaitMs = 250;
constexpr int kShortestGapMs = 50;

}  // namespace

ProbeRequest ReadRequest(const Site& site, uint64_t nowMs, uint64_t deadlineMs) {
  ProbeRequest request;
  request.port = site.port;
  request.node = site.node;
  request.pauseMs = site.pauseMs;
  int attempts = site.attempts > 0 ? site.attempts : TransactionLimits{}.attempts;
  const int gap = site.timeoutMs > 0 ? site.timeoutMs : LINK_IDLE_LIMIT_MS;
  // The read's three requests: two pauses, then at worst every attempt of one of them silent.
  const int64_t budget = static_cast<int64_t>(deadlineMs) - static_cast<int64_t>(nowMs) -
                         static_cast<int64_t>(kReadOverheadMs) - 2 * int64_t{site.pauseMs};
  auto fits = [&](int n) { return (budget - int64_t{kRetryWaitMs} * (n - 1)) / n; };
  while (attempts > 1 && fits(attempts) < kShortestGapMs) --attempts;
  const int64_t fitting = std::max<int64_t>(fits(attempts), kShortestGapMs);
  request.attempts = attempts;
  request.timeoutMs = static_cast<int>(std::min<int64_t>(gap, fitting));
  return request;
}

uint64_t LeastReadMs(const Site& site) {
  return kReadOverheadMs + 2 * static_cast<uint64_t>(site.pauseMs) + kShortestGapMs;
}

ProbeLines::ProbeLines(Runner run, std::function<uint64_t()> nowMs)
    : run_(std::move(run)), nowMs_(std::move(nowMs)) {}

ProbeLines::~ProbeLines() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return threads_ == 0; });
}

size_t ProbeLines::InFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_;
}

ProbeOutcome ProbeLines::Probe(const Site& site, uint64_t deadlineMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::string key = PortKey(site.port);
  Line& line = lines_[key];
  const uint64_t arrived = nowMs_();
  ProbeOutcome outcome;
  const uint64_t id = line.queue.Join(site.name, site.pauseMs, LeastReadMs(site), arrived,
                                     deadlineMs, &outcome.shared);
  std::shared_ptr<Read>& slot = reads_[{key, id}];
  if (!slot) {
    slot = std::make_shared<Read>();
    slot->site = site;
  }
  std::shared_ptr<Read> read = slot;
  ++inFlight_;
  if (!line.threadRunning) {
    line.threadRunning = true;
    ++threads_;
    std::thread([this, key] { Drive(key); }).detach();
  } else {
    changed_.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(deadlineMs > arrived ? deadlineMs - arrived : 0);
  changed_.wait_until(lock, deadline, [&] { return read->done; });
  --inFlight_;
  if (read->done) {
    outcome.answer = read->answer;
    if (!outcome.shared) outcome.queueWaitMs = read->startedMs - arrived;
  } else {
    outcome.answer.failure = ProbeFailure::DEADLINE;
    outcome.answer.detail = read->startedMs ? "no answer within the scrape's time-out"
                                            : "the line was busy for the scrape's time-out";
    if (!outcome.shared && read->startedMs) outcome.queueWaitMs = read->startedMs - arrived;
  }
  return outcome;
}

void ProbeLines::Drive(const std::string& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  Line& line = lines_[key];
  auto readOf = [&](uint64_t id) {
    const auto readKey = std::make_pair(key, id);
    auto it = reads_.find(readKey);
    return std::make_pair(readKey, it == reads_.end() ? nullptr : it->second);
  };
  for (;;) {
    const uint64_t now = nowMs_();
    const LineStep step = line.queue.Next(now);
    if (step.kind == LineStep::Kind::IDLE) break;
    if (step.kind == LineStep::Kind::WAIT) {
      if (stopping_) break;
      changed_.wait_for(lock, std::chrono::milliseconds(step.atMs - now));
      continue;
    }
    auto [readKey, read] = readOf(step.id);
    if (step.kind == LineStep::Kind::EXPIRE) {
      if (read) {
        read->done = true;
        read->answer.failure = ProbeFailure::DEADLINE;
        read->answer.detail = "the line was busy for the scrape's time-out";
        reads_.erase(readKey);
      }
      changed_.notify_all();
      continue;
    }
    const LineRead started = line.queue.Start(now);
    if (read) read->startedMs = now;
    const Site site = read ? read->site : Site{};
    lock.unlock();
    ProbeAnswer answer = run_(ReadRequest(site, now, started.deadlineMs), started.deadlineMs);
    lock.lock();
    line.queue.Finish(nowMs_());
    if (read) {
      read->answer = std::move(answer);
      read->done = true;
      reads_.erase(readKey);
    }
    changed_.notify_all();
  }
  line.threadRunning = false;
  --threads_;
  changed_.notify_all();
}
