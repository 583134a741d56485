// kvt-sim as a TCP serial server: the listening socket of --tcp [HOST:]PORT.
#pragma once

#include <string>

namespace sim {

// Listens on address, "[HOST:]PORT" (an IPv6 address in brackets: "[::1]:4001"; HOST 127.0.0.1
// when not given; PORT 0: one the system chooses). *listener is non-blocking; *name is the
// address it listens on as a port name of the program and kvtctl: "tcp:127.0.0.1:40123",
// "tcp:[::1]:4001". false with the reason.
bool OpenTcpListener(const std::string& address, int* listener, std::string* name,
                     std::string* error);

// The connection waiting on listener, non-blocking, with Nagle's delay off (an answer goes out
// at once, as a serial server sends what its line gives it); -1 when none is waiting.
int AcceptConnection(int listener);

}  // namespace sim
