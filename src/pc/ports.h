// The virtual PC's I/O port space. Each device claims a range of port addresses; a read of an
// unclaimed port answers 0xFF and a write to one is dropped, as on an empty ISA bus.
#pragma once

#include <cstdint>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

// The device answers the ports first … last until it is removed. A later claim of the same ports
// takes them over.
void ClaimPorts(uint16_t first, uint16_t last, PortDevice* device);
void ReleasePorts(PortDevice* device);

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

}  // namespace pc
