#include "ctl/output.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctl/exit_codes.h"

namespace {

bool gReaderGone = false;

}  // namespace

int PrintOutput(const std::string& text) {
  errno = 0;
  const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  if (written != text.size() || std::fflush(stdout) != 0) {
    if (errno == EPIPE) {
      gReaderGone = true;
      return EXIT_FILE;
    }
    std::fprintf(stderr, "kvtctl: standard output: %s\n",
                 errno ? std::strerror(errno) : "not written");
    return EXIT_FILE;
  }
  return EXIT_DONE;
}

bool OutputReaderGone() { return gReaderGone; }

void EndForTheGoneReader() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);  // as the shell reports the signal, where it could not end the program
}
