// The probes of every line: each line (PortKey) has its LineQueue and, while reads wait or run on
// it, a thread of its own that starts them one after another; lines do not wait for each other.
// A probe blocks its caller (the HTTP connection's thread) until its read ends or its deadline
// passes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "ctl/serve/line_queue.h"
#include "ctl/serve/probe_worker.h"
#include "ctl/serve/sites_file.h"

// The link's limits of a read that starts at nowMs and must end by deadlineMs: the site's gap
// and attempts (the link's defaults where it has none), shortened so that a silent monitor's
// attempts, with the pauses between the read's three requests, end before the deadline.
ProbeRequest ReadRequest(const Site& site, uint64_t nowMs, uint64_t deadlineMs);

// The least time a read of the site needs: its pauses, the worker's start and the shortest gap;
// a read with less time left is not started (it would fail on a gap too short for any monitor).
uint64_t LeastReadMs(const Site& site);

struct ProbeOutcome {
  ProbeAnswer answer;
  bool shared = false;       // the probe took a read that another probe had asked for
  uint64_t queueWaitMs = 0;  // from the probe's arrival to its read's start (0 when shared)
};

class ProbeLines {
 public:
  // run: reads one site by the deadline (the worker pool's Run); nowMs: the clock.
  using Runner = std::function<ProbeAnswer(const ProbeRequest& request, uint64_t deadlineMs)>;
  ProbeLines(Runner run, std::function<uint64_t()> nowMs);
  ~ProbeLines();  // waits for the lines' threads
  ProbeLines(const ProbeLines&) = delete;
  ProbeLines& operator=(const ProbeLines&) = delete;

  // Reads the site, or shares the read of it that waits or runs; answers by deadlineMs.
  ProbeOutcome Probe(const Site& site, uint64_t deadlineMs);
  // Probes waiting or reading now.
  size_t InFlight() const;

 private:
  struct Read {
    Site site;
    bool done = false;
    uint64_t startedMs = 0;
    ProbeAnswer answer;
  };
  struct Line {
    LineQueue queue;
    bool threadRunning = false;
  };
  void Drive(const std::string& key);

  Runner run_;
  std::function<uint64_t()> nowMs_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Line> lines_;
  std::map<std::pair<std::string, uint64_t>, std::shared_ptr<Read>> reads_;  // by line and id
  size_t inFlight_ = 0;
  size_t threads_ = 0;
  bool stopping_ = false;
};
