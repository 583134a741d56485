#include "pc/ports.h"

#include <vector>

#include "pc/safe_point.h"

namespace pc {
namespace {

struct Claim {
  uint16_t first;
  uint16_t last;
  PortDevice* device;
};

std::vector<Claim>& Claims() {
  static std::vector<Claim> claims;
  return claims;
}

// The claim found last: a driver reads and writes one device's registers in turn (a UART's data
// and status for every byte received), so most lookups end here.
Claim gLastFound{1, 0, nullptr};

PortDevice* DeviceAt(uint16_t port) {
  if (port >= gLastFound.first && port <= gLastFound.last) return gLastFound.device;
  auto& claims = Claims();
  for (auto it = claims.rbegin(); it != claims.rend(); ++it) {
    if (port >= it->first && port <= it->last) {
      gLastFound = *it;
      return it->device;
    }
  }
  return nullptr;
}

}  // namespace

void ClaimPorts(uint16_t first, uint16_t last, PortDevice* device) {
  Claims().push_back({first, last, device});
  gLastFound = {1, 0, nullptr};  // the new claim may stand over the one found last
}

void ReleasePorts(PortDevice* device) {
  gLastFound = {1, 0, nullptr};
  auto& claims = Claims();
  std::erase_if(claims, [device](const Claim& c) { return c.device == device; });
}

uint8_t InPort(uint16_t port) {
  PortDevice* device = DeviceAt(port);
  return device ? device->In(port) : 0xFF;
}

void OutPort(uint16_t port, uint8_t value) {
  NoteActivity();
  if (PortDevice* device = DeviceAt(port)) device->Out(port, value);
}

}  // namespace pc
