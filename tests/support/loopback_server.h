// A TCP server on the loopback interface for the TCP backend's tests, served from the test's own
// thread: each wait serves the virtual PC's safe points, so the backend moves meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

// A listening socket on 127.0.0.1 (on ::1 with ipv6) with a port of the kernel's choice
// (*port), or -1.
int Listen(int* port, bool ipv6 = false);
// Serves safe points while waiting (two seconds at most) for fd to become readable.
bool ServeUntilReadable(int fd);
// A connection accepted on listener, or -1 after two seconds.
int Accept(int listener);
// count bytes from fd, fewer when it stays silent for two seconds or is closed.
std::vector<uint8_t> Receive(int fd, size_t count);
// Sends bytes on fd whole; false when it cannot.
bool Send(int fd, const std::vector<uint8_t>& bytes);
// Serves safe points for count of them, and gives what fd received meanwhile.
std::vector<uint8_t> ReceiveFor(int fd, int safePoints);

}  // namespace loopback
