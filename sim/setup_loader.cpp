#include "sim/setup_loader.h"

#include <cerrno>
#include <cstdio>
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
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes(SETUP_FILE_SIZE);
  errno = 0;
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;  // a directory opens, but reading it fails with EISDIR
  std::fclose(file);
  if (failed) {
    *error = path + ": " + (readError != 0 ? std::strerror(readError) : "read error");
    return false;
  }
  ApplySetupBytes(memory, bytes.data(), size);
  return true;
}

}  // namespace sim
