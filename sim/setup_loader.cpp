#include "sim/setup_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "model/setup_file_layout.h"

namespace sim {
namespace {

uint8_t* BlockOf(MonitorMemory& memory, SetupFileBlock block) {
  switch (block) {
    case SETUP_SYSTEM_PARAMS:
      return memory.system.bytes;
    case SETUP_ZONES:
      return reinterpret_cast<uint8_t*>(memory.zones);
    case SETUP_CAL_TABLE:
      return memory.cal.bytes;
    case SETUP_FAULT_LOG:
      return memory.faultLog.bytes;
    case SETUP_SENSOR_DATA:
      return memory.sensors.bytes;
    case SETUP_STATUS:
      return memory.status.bytes;
    case SETUP_BLOCK_COUNT:
      break;
  }
  return nullptr;
}

}  // namespace

int ApplySetupBytes(MonitorMemory& memory, const uint8_t* bytes, size_t size) {
  int applied = 0;
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    if (entry.offset + entry.length > size) break;
    std::memcpy(BlockOf(memory, entry.block), bytes + entry.offset, entry.length);
    ++applied;
  }
  return applied;
}

bool LoadSetupFile(MonitorMemory& memory, const std::string& path, std::string* error) {
  // Not blocking on a FIFO or a tty: such a file is refused below, before any read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string reason;
  std::vector<uint8_t> bytes(SETUP_FILE_SIZE);
  if (fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else if (st.st_size != static_cast<off_t>(SETUP_FILE_SIZE)) {
    reason = std::to_string(st.st_size) + " bytes; a setup file has " +
             std::to_string(SETUP_FILE_SIZE);
  } else {
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) reason = std::strerror(errno);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (reason.empty() && got != bytes.size()) reason = "shorter than it was a moment ago";
  }
  close(fd);
  if (!reason.empty()) {
    *error = path + ": " + reason;
    return false;
  }
  ApplySetupBytes(memory, bytes.data(), bytes.size());
  return true;
}

}  // namespace sim
