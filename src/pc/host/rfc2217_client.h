// The client side of a telnet connection to a serial device server with COM port control
// (RFC 2217): the option negotiation (BINARY and SUPPRESS-GO-AHEAD both ways, COM-PORT-OPTION),
// the line settings, the purge before a request, and the refusal of every option it does not
// support. No socket here: it takes the commands the decoder found and gives the bytes to send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/telnet_codec.h"
#include "pc/serial_backend.h"

namespace pc {

// How long the program's first output waits for the server to acknowledge the line settings.
inline constexpr uint64_t kRfc2217SettleMs = 1000;

class Rfc2217Client {
 public:
  enum class Outcome {
    NEGOTIATING,     // no answer yet, within the wait
    SET,             // the server acknowledged every setting
    UNACKNOWLEDGED,  // it took COM port control but did not acknowledge every setting in time
    REFUSED,         // it refused COM port control, or left it unanswered in the wait
    SILENT,          // it sent no telnet command at all in the wait: no telnet server
  };

  // A new connection at nowMs, its line to be set to line: the client's own requests.
  std::vector<uint8_t> Start(const LineSettings& line, uint64_t nowMs);
  // The server's commands: the answers they need (and the line settings once it takes COM
  // port control).
  std::vector<uint8_t> Take(const std::vector<telnet::Command>& commands);
  // The line as the program set it now: the settings again once COM port control is on.
  std::vector<uint8_t> SetLine(const LineSettings& line);
  // Before a request: PURGE-DATA of both the server's buffers, once COM port control is on.
  std::vector<uint8_t> Purge() const;

  Outcome State(uint64_t nowMs) const;
  // Whether the program's output waits for the negotiation at nowMs, and until when.
  bool Waiting(uint64_t nowMs) const { return State(nowMs) == Outcome::NEGOTIATING; }
  uint64_t WaitEndsMs() const { return startMs_ + kRfc2217SettleMs; }

 private:
  // An option's state on one side (RFC 1143): off, on, or asked for and not answered yet.
  enum class Side : uint8_t { NO, YES, WANT_YES };
  std::vector<uint8_t> Settings() const;
  static bool Wanted(uint8_t option, bool local);

  LineSettings line_;
  uint64_t startMs_ = 0;
  Side local_[256] = {};   // what the client does (WILL/WONT)
  Side remote_[256] = {};  // what the server does (DO/DONT)
  bool comPortAnswered_ = false;
  bool answered_ = false;      // the server sent a command
  unsigned acknowledged_ = 0;  // the settings the server acknowledged, one bit each
};

// The line as "19200 8N1".
std::string LineSettingsText(const LineSettings& line);

}  // namespace pc
