// Telnet framing of a serial line carried over TCP (a device server in telnet or RFC 2217 mode):
// the decoder that takes the telnet commands out of what the server sends and undoes its doubled
// 0xFF bytes, and the encoders of what the program sends. No socket here: bytes in, bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::telnet {

inline constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250,
                         SE = 240;
// The options a serial client asks for.
inline constexpr uint8_t OPTION_BINARY = 0, OPTION_SGA = 3, OPTION_COM_PORT = 44;

// One command the server sent: a negotiation (WILL, WONT, DO, DONT and its option), a
// subnegotiation (SB, its option and the parameter bytes with their 0xFF doubling undone), or
// another two-byte command (NOP, GA, …; option 0).
struct Command {
  uint8_t verb = 0;
  uint8_t option = 0;
  std::vector<uint8_t> parameters;
  bool operator==(const Command&) const = default;
};

// Takes what the server sends in chunks of any size and splits it into the line's data bytes and
// the commands, keeping its state across chunks (a command split across two reads).
class Decoder {
 public:
  // Appends the data bytes of the size bytes at in to data and the commands completed in them
  // to commands.
  void Decode(const uint8_t* in, size_t size, std::vector<uint8_t>* data,
              std::vector<Command>* commands);
  // Forgets a command begun (a new connection).
  void Reset() { *this = Decoder(); }

 private:
  enum class State { DATA, IAC, OPTION, SB_OPTION, SB, SB_IAC };
  void Step(uint8_t b, std::vector<uint8_t>* data, std::vector<Command>* commands);
  State state_ = State::DATA;
  Command command_;
};

// size bytes at data as the line's data on a telnet connection: each 0xFF doubled.
std::vector<uint8_t> EscapeData(const uint8_t* data, size_t size);
// IAC verb option.
std::vector<uint8_t> Negotiation(uint8_t verb, uint8_t option);
// IAC SB option parameters IAC SE, the parameters' 0xFF doubled.
std::vector<uint8_t> Subnegotiation(uint8_t option, const std::vector<uint8_t>& parameters);

}  // namespace pc::telnet
