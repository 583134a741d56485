#include "ctl/serve/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// Reads until the line feed or the deadline; the line without it. false at the end, on an error
// or at the deadline (*late set).
bool ReadHeader(int fd, uint64_t deadlineMs, std::string* line, bool* late) {
  line->clear();
  for (;;) {
    const uint64_t now = MonotonicMs();
    if (now >= deadlineMs) {
      *late = true;
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadlineMs - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    *line += c;
    if (line->size() > 4096) return false;
  }
}

bool ReadBytes(int fd, size_t count, uint64_t deadlineMs, std::string* bytes, bool* late) {
  bytes->clear();
  while (bytes->size() < count) {
    const uint64_t now = MonotonicMs();
    if (now >= deadlineMs) {
      *late = true;
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadlineMs - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const size_t want = std::min(sizeof buffer, count - bytes->size());
    const ssize_t n = read(fd, buffer, want);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

ProbeAnswer Failed(ProbeFailure failure, std::string detail) {
  ProbeAnswer answer;
  answer.failure = failure;
  answer.detail = std::move(detail);
  return answer;
}

}  // namespace

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

WorkerPool::WorkerPool(std::string program) : program_(std::move(program)) {}

WorkerPool::~WorkerPool() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Worker& w : idle_) End(w, false);
  idle_.clear();
}

bool WorkerPool::Start(Worker* worker, std::string* error) {
  int toWorker[2], fromWorker[2];
  if (pipe2(toWorker, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (pipe2(fromWorker, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    close(toWorker[0]);
    close(toWorker[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toWorker[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromWorker[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The server's signal mask and handlers are not the worker's.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string name = "kvtctl", option = "--probe-worker";
  char* argv[] = {name.data(), option.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(toWorker[0]);
  close(fromWorker[1]);
  if (spawned != 0) {
    *error = std::string("cannot start a worker: ") + std::strerror(spawned);
    close(toWorker[1]);
    close(fromWorker[0]);
    return false;
  }
  *worker = Worker{pid, toWorker[1], fromWorker[0], 0};
  return true;
}

void WorkerPool::End(Worker worker, bool gently) {
  close(worker.toWorker);
  close(worker.fromWorker);
  if (!gently) {
    kill(worker.pid, SIGKILL);
    waitpid(worker.pid, nullptr, 0);
    return;
  }
  // A worker in the middle of a read ends at its next safe point with the port given back; one
  // that does not within a second is killed. Its line stays taken until it is gone (a tty is
  // opened exclusively, a serial server would see two connections), which the probe that gave
  // up on it does not wait for.
  kill(worker.pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(worker.pid, nullptr, WNOHANG) == worker.pid) return;
    usleep(10000);
  }
  kill(worker.pid, SIGKILL);
  waitpid(worker.pid, nullptr, 0);
}

ProbeAnswer WorkerPool::Run(const ProbeRequest& request, uint64_t deadlineMs) {
  Worker worker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      worker = idle_.back();
      idle_.pop_back();
    }
    ++busy_;
  }
  std::string error;
  if (worker.pid < 0 && !Start(&worker, &error)) {
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
    return Failed(ProbeFailure::WORKER, error);
  }
  std::string header, blocks;
  bool late = false;
  ProbeAnswer answer;
  bool ok = WriteAll(worker.toWorker, EncodeProbeRequest(request)) &&
            ReadHeader(worker.fromWorker, deadlineMs, &header, &late);
  if (ok && header == "OK") {
    ok = ReadBytes(worker.fromWorker, ProbeAnswerBlockBytes(), deadlineMs, &blocks, &late);
  }
  ok = ok && DecodeProbeAnswer(header, blocks, &answer);
  if (!ok) {
    End(worker, true);
    answer = late ? Failed(ProbeFailure::DEADLINE, "no answer within the scrape's time-out")
                  : Failed(ProbeFailure::WORKER, "the worker ended in the read");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  --busy_;
  if (ok) {
    worker.idleSinceMs = MonotonicMs();
    idle_.push_back(worker);
  }
  return answer;
}

void WorkerPool::EndIdle(uint64_t idleMs) {
  std::vector<Worker> ending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = MonotonicMs();
    for (size_t i = 0; i < idle_.size();) {
      if (now - idle_[i].idleSinceMs >= idleMs) {
        ending.push_back(idle_[i]);
        idle_.erase(idle_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
  for (Worker& w : ending) End(w, false);
}

size_t WorkerPool::Workers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size() + busy_;
}

size_t WorkerPool::Busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_;
}
