#include "pc/host/serial_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

size_t HoldOutput(std::vector<uint8_t>& held, const uint8_t* data, size_t size, size_t limit) {
  const size_t room = held.size() < limit ? limit - held.size() : 0;
  const size_t taken = std::min(size, room);
  held.insert(held.end(), data, data + taken);
  return size - taken;
}

std::string OutputLostText(const std::string& name, uint64_t lostBytes) {
  return name + " took no more output: " + std::to_string(lostBytes) +
         (lostBytes == 1 ? " byte was" : " bytes were") + " not sent";
}

size_t BytesRead(ssize_t n, const char* closedReason, std::string* gone) {
  if (n > 0) return static_cast<size_t>(n);
  if (n == 0) {
    *gone = closedReason;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    *gone = std::strerror(errno);
  }
  return 0;
}

}  // namespace pc
