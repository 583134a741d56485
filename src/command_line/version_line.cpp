#include "command_line/version_line.h"

#include "kvt_version.h"

std::string VersionLine(const char* program) {
  return std::string(program) + " " + KVT_VERSION + " (revision " + KVT_REVISION + ")\n";
}
