// The driver's information about a serial line (TIOCGSERIAL, TIOCSSERIAL): the UART type of a
// built-in port, and the low-latency flag of a USB adapter. The calls go through a small table
// that a test can replace, to see them made on a device that has no such driver (a pty).
#pragma once

#include <linux/serial.h>

#include <string>

namespace pc {

struct SerialInfoCalls {
  int (*get)(int fd, serial_struct* info);        // 0 done, else −1 with errno
  int (*set)(int fd, const serial_struct* info);  // the same
};

// The calls in use: the real ioctls unless others have been put in their place.
const SerialInfoCalls& SerialInfo();
// calls replace the real ioctls until it is called again (a test plays a driver with them); null
// puts them back.
void SetSerialInfoCalls(const SerialInfoCalls* calls);

// Whether the name is that of a built-in port of the 8250 driver: "ttyS" and a number.
bool IsBuiltInPortName(const std::string& name);
// Whether the driver knows a UART behind the open built-in port fd; false when it reports the
// type unknown (the device node is there, the hardware is not). A device that gives no such
// information (a pty, another driver) counts as known.
bool UartTypeKnown(int fd);

// Low latency for an open line: USB serial adapters hold received bytes up to their latency
// timer (16 ms on the common chips) unless the driver is asked for ASYNC_LOW_LATENCY.
class LowLatency {
 public:
  // Sets the flag on fd where the driver offers it; a driver that refuses (a pty) is fine.
  void Enable(int fd);
  // Gives fd back the flags it had before Enable changed them; nothing when Enable did not.
  void Restore(int fd);

 private:
  bool changed_ = false;
  int oldFlags_ = 0;
};

}  // namespace pc
