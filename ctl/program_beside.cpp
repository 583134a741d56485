#include "ctl/program_beside.h"

#include <unistd.h>

#include <climits>

namespace {

char** gArguments = nullptr;

}  // namespace

std::string ProgramBeside(const std::string& name) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  std::string path(self, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  path = path.substr(0, slash + 1) + name;
  return access(path.c_str(), X_OK) == 0 ? path : "";
}

void KeepProgramArguments(char** argv) { gArguments = argv; }

char** KeptProgramArguments() { return gArguments; }
