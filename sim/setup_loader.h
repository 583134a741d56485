// Starting the simulated monitor from a setup file (".cfg"): the six blocks in the file's order.
// A shorter file replaces only the blocks it holds in full (a monitor takes no partial block);
// bytes past the 1870 of a setup file are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/monitor_state.h"

namespace sim {

// Copies the blocks that bytes hold in full into memory; returns how many blocks that was.
int ApplySetupBytes(MonitorMemory& memory, const uint8_t* bytes, size_t size);

// Reads path and applies it; false with the reason when the file cannot be read.
bool LoadSetupFile(MonitorMemory& memory, const std::string& path, std::string* error);

}  // namespace sim
