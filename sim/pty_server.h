// The host ttys kvt-sim serves on: a new pseudo-terminal or an existing device.
#pragma once

#include <string>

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

}  // namespace sim
