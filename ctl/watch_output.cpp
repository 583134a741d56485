#include "ctl/watch_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "ctl/exit_codes.h"
#include "ctl/file_io.h"
#include "ctl/output.h"
#include "pc/dos_files.h"

namespace {

constexpr char kStandardOutput[] = "-";

// Writes the bytes whole; false with errno set when they could not be.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

WatchOutput::WatchOutput(std::string pattern, std::string header)
    : pattern_(std::move(pattern)), header_(std::move(header)) {
  headerDue_ = pattern_ == kStandardOutput && !header_.empty();
}

WatchOutput::~WatchOutput() {
  if (fd_ >= 0) close(fd_);
}

std::string WatchOutput::NameAt(int64_t utcMs) const {
  if (pattern_ == kStandardOutput || pattern_.find('%') == std::string::npos) return pattern_;
  const time_t seconds = static_cast<time_t>(utcMs / 1000);
  tm utc{};
  gmtime_r(&seconds, &utc);
  // A pattern whose expansion is empty (a lone "%p" in some locales) keeps the pattern itself.
  std::string name(pattern_.size() * 4 + 256, '\0');
  const size_t length = std::strftime(name.data(), name.size(), pattern_.c_str(), &utc);
  if (length == 0) return pattern_;
  name.resize(length);
  return name;
}

bool WatchOutput::StillUnderItsName() const {
  struct stat open {}, named {};
  if (fstat(fd_, &open) != 0 || stat(name_.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int WatchOutput::Open(const std::string& name) {
  if (!pc::HostPathLinksMayBeFollowed(name)) return FileFailure(name, PLANTED_LINK_TEXT);
  const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return FileFailure(name, std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return FileFailure(name, std::strerror(error));
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return FileFailure(name, "is a directory");
  }
  fd_ = fd;
  name_ = name;
  headerDue_ = !header_.empty() && S_ISREG(st.st_mode) && st.st_size == 0;
  return EXIT_DONE;
}

int WatchOutput::Prepare(int64_t utcMs, uint64_t nowMs) {
  if (pattern_ == kStandardOutput || fd_ >= 0) return EXIT_DONE;
  lastSyncMs_ = nowMs;
  return Open(NameAt(utcMs));
}

int WatchOutput::Write(int64_t utcMs, uint64_t nowMs, const std::string& rows) {
  if (pattern_ == kStandardOutput) {
    name_ = pattern_;
    std::string text = headerDue_ ? header_ : std::string();
    text += rows;
    headerDue_ = false;
    return PrintOutput(text);
  }
  const std::string name = NameAt(utcMs);
  if (fd_ >= 0 && (name != name_ || !StillUnderItsName())) {
    if (int code = Close()) return code;
  }
  if (fd_ < 0) {
    if (int code = Open(name)) return code;
    lastSyncMs_ = nowMs;
  }
  std::string text = headerDue_ ? header_ : std::string();
  text += rows;
  if (!WriteAll(fd_, text)) return FileFailure(name_, std::strerror(errno));
  headerDue_ = false;
  unsynced_ = true;
  if (nowMs - lastSyncMs_ >= SYNC_INTERVAL_MS) {
    if (fdatasync(fd_) != 0) return FileFailure(name_, std::strerror(errno));
    unsynced_ = false;
    lastSyncMs_ = nowMs;
  }
  return EXIT_DONE;
}

int WatchOutput::Close() {
  if (fd_ < 0) return EXIT_DONE;
  const int fd = fd_;
  fd_ = -1;
  const bool synced = !unsynced_ || fdatasync(fd) == 0 || errno == EINVAL;
  const int syncError = errno;
  unsynced_ = false;
  if (close(fd) != 0 && synced) return FileFailure(name_, std::strerror(errno));
  if (!synced) return FileFailure(name_, std::strerror(syncError));
  return EXIT_DONE;
}
