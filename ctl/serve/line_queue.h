// The order of the reads on one line (a serial port, a TCP serial server; every node of an
// RS-485 bus behind it): one read at a time, in the order the probes came; a probe of a site whose
// read is waiting or running shares that read; before each read the line is left quiet for the
// site's pause, counted from the end of the line's last read. Plain bookkeeping on times in
// milliseconds: the server's thread of the line acts on what Next says.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

struct LineRead {
  uint64_t id = 0;
  std::string site;
  int pauseMs = 0;
  uint64_t leastMs = 0;     // the least time the read needs once it starts
  uint64_t queuedMs = 0;    // when its first probe came
  uint64_t deadlineMs = 0;  // the latest deadline of the probes that wait for it
};

struct LineStep {
  enum class Kind {
    IDLE,    // nothing waits (or a read runs): the line's thread may end
    WAIT,    // the quiet gap: come back at atMs
    START,   // start read id now (Start, then Finish when it ends)
    EXPIRE,  // read id has no time left to run by its probes' deadline: taken off, it failed
  };
  Kind kind = Kind::IDLE;
  uint64_t id = 0;
  uint64_t atMs = 0;
};

class LineQueue {
 public:
  // A probe of site (with its pause, the least time its read needs, and its deadline) at nowMs:
  // the read it waits for, the one of the site that runs or waits (*shared true), else a new one
  // behind the others. ids grow from 1.
  uint64_t Join(const std::string& site, int pauseMs, uint64_t leastMs, uint64_t nowMs,
                uint64_t deadlineMs, bool* shared);
  // What the line does next at nowMs.
  LineStep Next(uint64_t nowMs);
  // The first read starts (Next said START); it is taken off the queue.
  LineRead Start(uint64_t nowMs);
  // The running read ended at nowMs.
  void Finish(uint64_t nowMs);

  bool Running() const { return running_.has_value(); }
  size_t Waiting() const { return queue_.size(); }

 private:
  std::deque<LineRead> queue_;
  std::optional<LineRead> running_;
  std::optional<uint64_t> lastEndMs_;
  uint64_t nextId_ = 1;
};
