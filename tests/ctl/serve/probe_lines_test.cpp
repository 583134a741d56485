// The probes of every line: a read per line at a time, lines side by side, a site's probes
// sharing one read; and the link's limits fitted into the scrape's time.
#include "ctl/serve/probe_lines.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ctl/serve/worker_pool.h"

namespace {

Site MakeSite(const std::string& name, const std::string& port, int pauseMs = 0) {
  Site site;
  site.name = name;
  site.port = port;
  site.pauseMs = pauseMs;
  return site;
}

// A runner whose reads of held ports block until the test lets them go.
class HeldReads {
 public:
  ProbeAnswer Run(const ProbeRequest& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    requests_.push_back(request);
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ || request.port != held_; });
    ProbeAnswer answer;
    answer.system.setNodeAddress(static_cast<uint8_t>(request.node));
    return answer;
  }
  void Hold(const std::string& port) { held_ = port; }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  void WaitForReads(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return requests_.size() >= count; });
  }
  std::vector<ProbeRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ProbeRequest> requests_;
  std::string held_;
  bool released_ = false;
};

uint64_t FarDeadline() { return MonotonicMs() + 600000; }

void WaitForInFlight(const ProbeLines& lines, size_t count) {
  while (lines.InFlight() < count) std::this_thread::yield();
}

TEST(ProbeLines, ProbesOfOneSiteWhileItsReadRunsShareThatRead) {
  HeldReads reads;
  reads.Hold("tcp:h:1");
  ProbeLines lines([&](const ProbeRequest& r, uint64_t) { return reads.Run(r); }, MonotonicMs);
  const Site site = MakeSite("a", "tcp:h:1");
  ProbeOutcome first, second;
  std::thread one([&] { first = lines.Probe(site, FarDeadline()); });
  reads.WaitForReads(1);
  std::thread two([&] { second = lines.Probe(site, FarDeadline()); });
  WaitForInFlight(lines, 2);
  reads.Release();
  one.join();
  two.join();
  EXPECT_EQ(reads.Requests().size(), 1u);
  EXPECT_FALSE(first.shared);
  EXPECT_TRUE(second.shared);
  EXPECT_EQ(first.answer.failure, ProbeFailure::NONE);
  EXPECT_EQ(second.answer.failure, ProbeFailure::NONE);
  EXPECT_EQ(lines.InFlight(), 0u);
}

TEST(ProbeLines, ABusyLineDelaysNoOtherLine) {
  HeldReads reads;
  reads.Hold("tcp:h:1");
  ProbeLines lines([&](const ProbeRequest& r, uint64_t) { return reads.Run(r); }, MonotonicMs);
  ProbeOutcome held;
  std::thread silent([&] { held = lines.Probe(MakeSite("silent", "tcp:h:1"), FarDeadline()); });
  reads.WaitForReads(1);
  // The other line's read runs and ends while the first line's read is still held.
  const ProbeOutcome other = lines.Probe(MakeSite("other", "tcp:h:2"), FarDeadline());
  EXPECT_EQ(other.answer.failure, ProbeFailure::NONE);
  EXPECT_EQ(lines.InFlight(), 1u);
  reads.Release();
  silent.join();
}

TEST(ProbeLines, SitesOfOneLineAreReadOneAfterAnotherInArrivalOrder) {
  HeldReads reads;
  reads.Hold("tcp:h:1");
  ProbeLines lines([&](const ProbeRequest& r, uint64_t) { return reads.Run(r); }, MonotonicMs);
  std::vector<std::thread> probes;
  Site first = MakeSite("n1", "tcp:h:1");
  probes.emplace_back([&] { lines.Probe(first, FarDeadline()); });
  reads.WaitForReads(1);
  // The same line written another way: still one line.
  std::vector<Site> sites;
  for (int node = 2; node <= 4; ++node) {
    Site s = MakeSite("n" + std::to_string(node), node % 2 ? "tcp:h:1" : "tcp:h:001");
    s.node = node;
    sites.push_back(s);
  }
  for (size_t i = 0; i < sites.size(); ++i) {
    probes.emplace_back([&, i] { lines.Probe(sites[i], FarDeadline()); });
    WaitForInFlight(lines, i + 2);
  }
  // None of them started while the first read was held.
  EXPECT_EQ(reads.Requests().size(), 1u);
  reads.Release();
  for (std::thread& t : probes) t.join();
  const std::vector<ProbeRequest> requests = reads.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(requests[i].node, i == 0 ? 1 : i + 1);
}

TEST(ReadRequest, TheLinksLimitsFitTheTimeLeft) {
  const struct {
    int timeoutMs, attempts, pauseMs;
    uint64_t timeLeftMs;
    int wantTimeoutMs, wantAttempts;
  } cases[] = {
      // The defaults fit a long scrape: a 10 s gap, two attempts.
      {0, 0, 0, 60000, 10000, 2},
      // Prometheus's default 10 s less the margin: 9.5 s, two attempts of (9500-100-250)/2.
      {0, 0, 0, 9500, 4575, 2},
      // The pauses between the three requests come off first.
      {0, 0, 100, 9500, 4475, 2},
      // A site's own gap when it is shorter.
      {800, 3, 0, 9500, 800, 3},
      // A 2 s scrape: 1.5 s left.
      {0, 0, 100, 1500, 475, 2},
      // Too little for two attempts of 50 ms: one.
      {0, 0, 0, 300, 200, 1},
      // Nothing left: the shortest gap, the server's deadline ends the read.
      {0, 4, 0, 0, 50, 1},
  };
  for (const auto& c : cases) {
    Site site = MakeSite("a", "tcp:h:1", c.pauseMs);
    site.timeoutMs = c.timeoutMs;
    site.attempts = c.attempts;
    site.node = 7;
    const ProbeRequest request = ReadRequest(site, 1000, 1000 + c.timeLeftMs);
    EXPECT_EQ(request.timeoutMs, c.wantTimeoutMs) << c.timeLeftMs << " " << c.pauseMs;
    EXPECT_EQ(request.attempts, c.wantAttempts) << c.timeLeftMs;
    EXPECT_EQ(request.node, 7);
    EXPECT_EQ(request.port, "tcp:h:1");
    EXPECT_EQ(request.pauseMs, c.pauseMs);
  }
}

}  // namespace
