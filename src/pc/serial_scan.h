// Finding the serial ports a host has, to name them when the port the program was given is not
// there: the names under /dev/serial/by-id (they stay with the adapter) and by-path (they stay
// with the socket, and tell identical adapters apart), the USB adapters
// (ttyUSB*, ttyACM*) and the built-in ports (ttyS*) that have a UART.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pc {

struct FoundSerialPort {
  std::string path;    // as the user names it: "/dev/serial/by-id/usb-…-port0", "/dev/ttyACM0"
  std::string device;  // the kernel's name of the device: "ttyUSB0"
  bool operator==(const FoundSerialPort&) const = default;
};

// Whether the built-in port at path (ROOT/dev/ttyS*) has a UART: the type the driver gives in
// ROOT/sys/class/tty/ttyS*/type (0 for none), readable by anyone; where that is missing, the
// device opened and its type asked of the driver (TIOCGSERIAL through SerialInfo()).
bool BuiltInPortHasUart(const std::string& path);
using UartProbe = std::function<bool(const std::string& path)>;

// The serial ports under root ("/" on the host, a tree of a test's own): the entries of
// root/dev/serial/by-id in name order, those of root/dev/serial/by-path in name order, then
// root/dev/ttyUSB*, ttyACM* and the ttyS* that probe finds a UART in, each in number order,
// leaving out the devices a by-id or by-path name stands for. The
// paths are given as on the host ("/dev/…"), whatever root is.
std::vector<FoundSerialPort> FindSerialPorts(const std::string& root,
                                             const UartProbe& probe = BuiltInPortHasUart);

// gist followed by what was found, in at most room characters: "; found PATH (ttyUSB0), PATH"
// with the first two devices that fit, each by its first name found (a by-id name that does not
// fit may stand as /dev/ttyUSB0), or
// "; no serial adapter found; is it plugged in?". A port whose path or device is unusable (the
// one that failed) is left out.
std::string WithFoundPorts(const std::string& gist, const std::vector<FoundSerialPort>& found,
                           const std::string& unusable, size_t room);

// The root the tty backend looks under when its device is not there: "/" unless set; on the
// virtual clock (tests) nothing is looked at unless a root is set, as no test touches the host's
// ports it did not name. An empty root goes back to that default.
void SetSerialScanRoot(const std::string& root);
// The ports found under that root (none on the virtual clock without a root).
std::vector<FoundSerialPort> FindHostSerialPorts();

}  // namespace pc
