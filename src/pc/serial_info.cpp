#include "pc/serial_info.h"

#include <sys/ioctl.h>

#include <cctype>

namespace pc {
namespace {

int RealGet(int fd, serial_struct* info) { return ioctl(fd, TIOCGSERIAL, info); }
int RealSet(int fd, const serial_struct* info) { return ioctl(fd, TIOCSSERIAL, info); }

constexpr SerialInfoCalls kRealCalls{RealGet, RealSet};
const SerialInfoCalls* gCalls = &kRealCalls;

}  // namespace

const SerialInfoCalls& SerialInfo() { return *gCalls; }

void SetSerialInfoCallsForTest(const SerialInfoCalls* calls) {
  gCalls = calls ? calls : &kRealCalls;
}

bool IsBuiltInPortName(const std::string& name) {
  if (name.size() <= 4 || name.compare(0, 4, "ttyS") != 0) return false;
  for (size_t i = 4; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

bool UartTypeKnown(int fd) {
  serial_struct info{};
  if (SerialInfo().get(fd, &info) != 0) return true;
  return info.type != PORT_UNKNOWN;
}

}  // namespace pc
