#include "pc/host/serial_info.h"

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

void SetSerialInfoCalls(const SerialInfoCalls* calls) {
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

void LowLatency::Enable(int fd) {
  changed_ = false;
  serial_struct info{};
  if (SerialInfo().get(fd, &info) != 0) return;
  if (info.flags & ASYNC_LOW_LATENCY) return;
  const int old = info.flags;
  info.flags |= ASYNC_LOW_LATENCY;
  if (SerialInfo().set(fd, &info) != 0) return;
  changed_ = true;
  oldFlags_ = old;
}

void LowLatency::Restore(int fd) {
  if (!changed_) return;
  changed_ = false;
  serial_struct info{};
  if (SerialInfo().get(fd, &info) != 0) return;  // the device has gone
  info.flags = oldFlags_;
  SerialInfo().set(fd, &info);
}

}  // namespace pc
