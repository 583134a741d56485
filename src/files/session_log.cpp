#include "files/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/clock.h"
#include "pc/dos_files.h"

namespace {

constexpr char kOff[] = "off";
constexpr char kDirectory[] = "/kvt";
constexpr char kFileName[] = "/session.log";

struct SessionLog {
  bool on = false;
  std::string path;
  bool makeDirectories = false;  // the default place: its missing directories are made
  bool failing = false;          // the last line was not written (told once)
};

SessionLog gLog;
SessionLogFailureHook gFailureHook = nullptr;

// A field as the line holds it: every tab and control character (C0, DEL, C1 as UTF-8) a blank.
void AppendField(std::string* line, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      *line += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      *line += ' ';
      ++i;
    } else {
      *line += static_cast<char>(c);
    }
  }
}

// Makes each missing directory of path's directory with 0700. 0, or the errno of the one that
// could not be made.
int MakeDirectories(const std::string& path) {
  const size_t last = path.rfind('/');
  if (last == std::string::npos || last == 0) return 0;
  for (size_t slash = path.find('/', 1); slash != std::string::npos && slash <= last;
       slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    struct stat st {};
    if (stat(directory.c_str(), &st) == 0) continue;
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// Appends the line in one write. Empty, or why it was not written.
std::string AppendLine(const std::string& line) {
  if (gLog.makeDirectories) {
    if (int error = MakeDirectories(gLog.path)) return std::strerror(error);
  }
  if (!pc::HostPathLinksMayBeFollowed(gLog.path)) {
    return "a symbolic link another user planted is on the way";
  }
  const int fd =
      open(gLog.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
           0600);
  if (fd < 0) return std::strerror(errno);
  const ssize_t written = write(fd, line.data(), line.size());
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (written != static_cast<ssize_t>(line.size())) {
    return written < 0 ? std::strerror(writeError) : "the disk is full";
  }
  if (!closed) return std::strerror(errno);
  return {};
}

}  // namespace

std::string SessionLogPath(const char* setting, const char* stateHome, const char* home) {
  if (setting && *setting) return std::strcmp(setting, kOff) == 0 ? std::string() : setting;
  if (stateHome && stateHome[0] == '/') return std::string(stateHome) + kDirectory + kFileName;
  if (home && home[0] == '/') {
    return std::string(home) + "/.local/state" + kDirectory + kFileName;
  }
  return {};
}

void StartSessionLog() {
  const char* setting = std::getenv("KVT_SESSION_LOG");
  gLog = SessionLog{};
  gLog.path = SessionLogPath(setting, std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  gLog.on = !gLog.path.empty();
  gLog.makeDirectories = !(setting && *setting);
}

void StopSessionLog() { gLog = SessionLog{}; }

void SetSessionLogFailureHook(SessionLogFailureHook hook) { gFailureHook = hook; }

std::string SessionLogLine(int64_t utcMs, int node, std::string_view operation,
                           std::string_view result) {
  std::string line = pc::UtcIsoText(utcMs) + "\tnode " + std::to_string(node) + "\t";
  AppendField(&line, operation);
  line += '\t';
  AppendField(&line, result);
  line += '\n';
  return line;
}

void LogSessionOperation(int node, std::string_view operation, std::string_view result) {
  if (!gLog.on) return;
  const std::string why = AppendLine(SessionLogLine(pc::UtcMs(), node, operation, result));
  if (why.empty()) {
    gLog.failing = false;
    return;
  }
  if (gLog.failing) return;
  gLog.failing = true;
  if (gFailureHook) gFailureHook("session log " + gLog.path + ": " + why);
}
