// The host backends of the virtual UARTs: a tty device, a TCP serial server (raw or telnet),
// nothing. They can refuse bytes while the host side is backed up, wait for the descriptor to
// become writable, and tell what is wrong with the connection.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/port_name.h"
#include "pc/serial_backend.h"

namespace pc {

// Appends the size bytes at data to held, as far as it stays within limit bytes; the number of
// bytes that did not fit (they are not sent, and the caller reports them).
size_t HoldOutput(std::vector<uint8_t>& held, const uint8_t* data, size_t size, size_t limit);
// The problem of output that did not fit: "NAME took no more output: N bytes were not sent".
std::string OutputLostText(const std::string& name, uint64_t lostBytes);

// What a non-blocking read() or recv() on a backend's descriptor gave (its result n, errno after
// it): the bytes that came, or 0. When the line is gone *gone says why: closedReason when the
// other end closed it (n is 0), the error's text on an error other than "would block" or
// "interrupted"; otherwise it is left empty.
size_t BytesRead(ssize_t n, const char* closedReason, std::string* gone);

// Written bytes vanish, nothing arrives.
std::unique_ptr<SerialBackend> MakeNullSerialBackend();

// Written bytes vanish, nothing arrives, and the port never opens: problem says why.
std::unique_ptr<SerialBackend> MakeUnusableSerialBackend(const std::string& problem);

// A tty device (a serial port, a USB adapter, a pty), opened when the UART is first programmed.
std::unique_ptr<SerialBackend> MakeTtySerialBackend(const std::string& path);

// A TCP serial server at host:port, connected when the UART is first programmed: raw, or
// telnet with COM port control (RFC 2217) when rfc2217 is set or the server opens with telnet.
std::unique_ptr<SerialBackend> MakeTcpSerialBackend(const std::string& host,
                                                    const std::string& port, bool rfc2217);

// The backend named by a KVT_COMn value (ParsePortName); a value that can name no port gives a
// backend whose problem says why. "sim" with no simulator factory installed gives the null
// backend.
std::unique_ptr<SerialBackend> MakeSerialBackendFor(const std::string& portName);

// Who may open a device: what the remedy for "permission denied" depends on.
struct DeviceAccess {
  std::string owner, group;  // names (numbers when the system has no name for them)
  unsigned mode = 0;         // the permission bits
  bool userInGroup = false;  // the program's user is in the device's group
};

// The text that reports a device that cannot be opened, with the remedy for the usual causes.
// For permission denied it says who may use the device: access, or what the device itself says
// when access is null.
std::string SerialOpenProblemText(const std::string& path, int error,
                                  const DeviceAccess* access = nullptr);

}  // namespace pc
