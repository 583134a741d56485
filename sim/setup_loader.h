// Starting the simulated monitor from a setup file (".cfg"): the six blocks in the file's order.
// Only a whole setup file is taken: a regular file of exactly 1870 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/monitor_state.h"

namespace sim {

// Copies the blocks that bytes hold in full into memory; returns how many blocks that was.
int ApplySetupBytes(MonitorMemory& memory, const uint8_t* bytes, size_t size);

// Reads path and applies it; false with the reason ("PATH: 12 bytes; a setup file has 1870", "PATH:
// not a regular file", the system's words) when it cannot be read or is no setup file.
bool LoadSetupFile(MonitorMemory& memory, const std::string& path, std::string* error);

}  // namespace sim
