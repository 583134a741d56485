// What a port is connected to, as KVT_COM1 and KVT_COM2 name it.
#pragma once

#include <string>

namespace pc {

// A KVT_COMn value taken apart: nothing ("" or "none"), the simulated monitor ("sim"), a TCP
// serial server ("tcp:HOST:PORT", an IPv6 address in brackets: "tcp:[::1]:4001"), one with COM
// port control (RFC 2217: "rfc2217:HOST:PORT") or a device.
struct PortName {
  enum class Kind { NONE, SIM, TCP, RFC2217, DEVICE };
  Kind kind = Kind::NONE;
  std::string host, port;  // a TCP server's
  // Why the value can name no port, whatever is plugged in later; empty when it can. A TCP server
  // without its host or port, or with a port that is no number from 1 to 65535; a word without
  // "/" that is no file here (a misspelt "sim"); a file that is no character device.
  std::string problem;
};
PortName ParsePortName(const std::string& value);

}  // namespace pc
