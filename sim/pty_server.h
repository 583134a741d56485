// Serving the simulated monitor on a host tty: a new pseudo-terminal or an existing device.
#pragma once

#include <csignal>
#include <string>

#include "sim/monitor.h"

namespace sim {

// A pseudo-terminal whose slave end the program opens. The server keeps a descriptor of the slave
// open itself, so the master never sees a permanent hang-up while no peer has it open, and a peer
// may close and open it again.
struct PtyEndpoint {
  int master = -1;
  int keeper = -1;  // the server's own descriptor of the slave
  std::string path;
};

// Creates the pseudo-terminal, raw, 19200 baud 8N1.
bool OpenPty(PtyEndpoint* pty, std::string* error);
void ClosePty(PtyEndpoint* pty);

// Opens an existing tty and sets it to raw 19200 baud 8N1 without flow control.
bool OpenTtyDevice(const std::string& path, int* fd, std::string* error);

// Serves monitor on fd until *stop is set (by a signal handler): feeds it what arrives with its
// time, writes its response bytes when they fall due, runs its dynamics meanwhile. The engine's
// clock is the host's monotonic clock from the call on. Returns the exit code: 0 when stopped, 1
// after an error that ends serving (described in *error).
int Serve(int fd, bool isPty, Monitor& monitor, const volatile sig_atomic_t* stop,
          std::string* error);

// Milliseconds of the host's monotonic clock.
uint64_t MonotonicMs();

}  // namespace sim
