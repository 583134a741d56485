#include "ctl/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl/exit_codes.h"

int PrintOutput(const std::string& text) {
  errno = 0;
  const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  if (written != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "kvtctl: standard output: %s\n",
                 errno ? std::strerror(errno) : "not written");
    return EXIT_FILE;
  }
  return EXIT_DONE;
}
