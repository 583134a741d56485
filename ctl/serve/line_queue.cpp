#include "ctl/serve/line_queue.h"

#include <algorithm>

uint64_t LineQueue::Join(const std::string& site, int pauseMs, uint64_t leastMs, uint64_t nowMs,
                         uint64_t deadlineMs, bool* shared) {
  *shared = true;
  if (running_ && running_->site == site) return running_->id;
  for (LineRead& read : queue_) {
    if (read.site != site) continue;
    read.deadlineMs = std::max(read.deadlineMs, deadlineMs);
    return read.id;
  }
  *shared = false;
  queue_.push_back(LineRead{nextId_++, site, pauseMs, leastMs, nowMs, deadlineMs});
  return queue_.back().id;
}

LineStep LineQueue::Next(uint64_t nowMs) {
  if (running_ || queue_.empty()) return {};
  const LineRead& first = queue_.front();
  const uint64_t quietFrom =
      lastEndMs_ ? *lastEndMs_ + static_cast<uint64_t>(first.pauseMs) : nowMs;
  const uint64_t startMs = std::max(nowMs, quietFrom);
  if (startMs + first.leastMs > first.deadlineMs) {
    LineStep step{LineStep::Kind::EXPIRE, first.id, nowMs};
    queue_.pop_front();
    return step;
  }
  if (startMs > nowMs) return {LineStep::Kind::WAIT, first.id, startMs};
  return {LineStep::Kind::START, first.id, nowMs};
}

LineRead LineQueue::Start(uint64_t) {
  running_ = queue_.front();
  queue_.pop_front();
  return *running_;
}

void LineQueue::Finish(uint64_t nowMs) {
  running_.reset();
  lastEndMs_ = nowMs;
}
