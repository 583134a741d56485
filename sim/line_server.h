// Serving the simulated line on a host descriptor: a tty (a pseudo-terminal or a device) or the
// connections of a TCP listener, one at a time.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "sim/line.h"

namespace sim {

// Where the line's bytes come from and go to.
struct LineEndpoint {
  int fd = -1;         // the tty, or the TCP connection being served (-1 while there is none)
  bool isPty = false;  // a pseudo-terminal: a peer may close it and open it again
  // A TCP listener, or -1: each connection it accepts takes the line over from the one before
  // (closed, with its partial request and its unsent answers), as a TCP serial server does.
  int listener = -1;
};

// Serves line on endpoint until *stop is set (by a signal handler): feeds it what arrives with its
// time, writes its bytes when they fall due (to nobody while no peer is connected), runs the
// dynamics meanwhile. The engine's clock is the host's monotonic clock from the call on. Returns
// the exit code: 0 when stopped, 1 after an error that ends serving (described in *error). A
// connection still open at the end is closed.
int Serve(LineEndpoint* endpoint, Line& line, const volatile sig_atomic_t* stop,
          std::string* error);

// Milliseconds of the host's monotonic clock.
uint64_t MonotonicMs();

}  // namespace sim
