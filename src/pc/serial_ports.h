// The two serial ports of the virtual PC as the program may ask about them: COM1 (port 0) and
// COM2 (port 1), each connected to what the machine's options name (pc::MachineOptions).
#pragma once

#include <string>
#include <vector>

namespace pc {

// What the host found out about how the line works, told once ("COM1: the server at gw:4001
// speaks telnet (RFC 2217): line set to 19200 8N1"): no problem. tell is false for what only
// support needs (the trace).
struct LineNote {
  std::string text;
  bool tell = true;
  bool operator==(const LineNote&) const = default;
};

// What is wrong with the connection of port 0 (COM1) or 1 (COM2): the port, the device and the
// reason ("COM1: cannot open /dev/ttyUSB0: Permission denied; …"); empty when all is well. The
// latest problem is kept here for the program's screens; each change is also told to the
// machine's portProblemHook.
std::string SerialPortProblem(int port);

// Whether port 0 or 1 is connected to something now. A device or server that is not open is
// tried at once; false when it still cannot be opened (SerialPortProblem says why). Nothing
// connected, the simulated monitor and a test's peer always are; so is a port the machine lacks.
bool SerialPortConnected(int port);

// Whether the device or server of port 0 or 1 is open now, asked without opening it: false once
// the server closed the connection or the device went away, until it is opened again. True for
// what needs no opening and for a port the machine lacks.
bool SerialPortOpen(int port);

// The notes on the line of port 0 or 1 found since the last call, each with the port's name
// ("COM1: …"); each is given once.
std::vector<LineNote> TakeSerialPortNotes(int port);

}  // namespace pc
