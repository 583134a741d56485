// Bytes the terminal front end writes: a full redraw of 80 × 25 (every cell written, no two
// neighbours alike, so nothing can be sent as a repeat; a colour change per row and box-drawing
// characters among the letters, as on the program's screens), then one changed cell, measured on
// a pseudo-terminal of 80 × 25 with TERM=xterm-256color.
// Prints "full redraw N" and "one changed cell N" (bytes).
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/machine.h"
#include "pc/safe_point.h"
#include "tui/screen/video.h"

namespace {

// Reads from fd until it has been quiet for quietMs; returns the byte count.
size_t Drain(int fd, int quietMs) {
  size_t total = 0;
  char buf[65536];
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) return total;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
  }
}

void WaitByte(int fd) {
  char c;
  if (read(fd, &c, 1) != 1) std::exit(1);
}

void SendByte(int fd) {
  const char c = 'x';
  if (write(fd, &c, 1) != 1) std::exit(1);
}

void Child(int toParent, int fromParent) {
  setenv("TERM", "xterm-256color", 1);
  std::string error;
  if (!pc::StartMachine(pc::MachineOptions{}, &error)) std::exit(2);
  InitVideo();
  BrightBackgrounds = true;
  for (int row = 0; row < 25; ++row) {
    SetCursor(row, 0);
    for (int col = 0; col < 80; ++col) {
      // Code page 437's single and double box-drawing characters every eighth cell.
      const uint8_t ch = col % 8 == 7 ? static_cast<uint8_t>(0xB3 + (row + col) % 26)
                                      : static_cast<uint8_t>('!' + (row * 7 + col * 13) % 94);
      PutCharAttrAdvance(ch, row % 16, (row + 3) % 8);
    }
  }
  pc::IdleSafePoint();
  SendByte(toParent);
  WaitByte(fromParent);
  SetCursor(12, 40);
  PutCharAttr('#', 14, 1);
  pc::IdleSafePoint();
  SendByte(toParent);
  WaitByte(fromParent);
  pc::StopMachine();
  std::_Exit(0);
}

}  // namespace

int main() {
  int master = -1;
  winsize size{25, 80, 0, 0};
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return 1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return 1;
  if (pid == 0) Child(up[1], down[0]);
  WaitByte(up[0]);
  const size_t fullScreen = Drain(master, 300);
  SendByte(down[1]);
  WaitByte(up[0]);
  const size_t oneCell = Drain(master, 300);
  SendByte(down[1]);
  Drain(master, 300);
  waitpid(pid, nullptr, 0);
  std::printf("full redraw %zu\none changed cell %zu\n", fullScreen, oneCell);
  return 0;
}
