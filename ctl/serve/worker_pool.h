// The server's worker processes: a probe's read runs in a worker of its own (probe_worker.h); a
// worker that is free is reused, another one started when none is; one that outlives its probe's
// deadline is ended (the port it held is given back with it) and the read fails "deadline";
// Run returns once it is gone.
// Workers left idle for a minute end, so the pool is as large as the reads in flight.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ctl/serve/probe_worker.h"

class WorkerPool {
 public:
  // program: the kvtctl to start with --probe-worker.
  explicit WorkerPool(std::string program);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The read, answered by deadlineMs (on the monotonic clock of MonotonicMs) at the latest.
  ProbeAnswer Run(const ProbeRequest& request, uint64_t deadlineMs);
  // Ends the workers idle for idleMs or more.
  void EndIdle(uint64_t idleMs);
  // The workers running now, and those of them busy with a read.
  size_t Workers() const;
  size_t Busy() const;

 private:
  struct Worker {
    pid_t pid = -1;
    int toWorker = -1, fromWorker = -1;
    uint64_t idleSinceMs = 0;
  };
  bool Start(Worker* worker, std::string* error);
  static void End(Worker worker, bool gently);

  std::string program_;
  mutable std::mutex mutex_;
  std::vector<Worker> idle_;
  size_t busy_ = 0;
};

// Milliseconds on the monotonic clock.
uint64_t MonotonicMs();
