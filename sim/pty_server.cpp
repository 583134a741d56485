#include "sim/pty_server.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

bool MakeRaw(int fd, std::string* error) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    *error = std::string("not a terminal: ") + std::strerror(errno);
    return false;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B19200);
  cfsetospeed(&t, B19200);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    *error = std::string("cannot set the line: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool OpenPty(PtyEndpoint* pty, std::string* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    *error = std::string("posix_openpt: ") + std::strerror(errno);
    return false;
  }
  const char* name = nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (name = ptsname(master)) == nullptr) {
    *error = std::string("pseudo-terminal: ") + std::strerror(errno);
    close(master);
    return false;
  }
  const std::string path = name;
  const int keeper = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (keeper < 0) {
    *error = path + ": " + std::strerror(errno);
    close(master);
    return false;
  }
  if (!MakeRaw(keeper, error) || !MakeRaw(master, error)) {
    close(keeper);
    close(master);
    return false;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  pty->master = master;
  pty->keeper = keeper;
  pty->path = path;
  return true;
}

void ClosePty(PtyEndpoint* pty) {
  if (pty->keeper >= 0) close(pty->keeper);
  if (pty->master >= 0) close(pty->master);
  pty->keeper = pty->master = -1;
}

bool OpenTtyDevice(const std::string& path, int* fd, std::string* error) {
  const int device = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (device < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!MakeRaw(device, error)) {
    *error = path + ": " + *error;
    close(device);
    return false;
  }
  tcflush(device, TCIOFLUSH);
  *fd = device;
  return true;
}

}  // namespace sim
