// The telnet decoder under fuzzing: the input is what a server sends, read in chunks whose sizes
// the first byte chooses (1 to 16, and the rest whole when it is 0). It must give the same data
// and commands however the reads cut it; what it gives, encoded again, must decode to the same;
// any bytes sent as data (each 0xFF doubled) must come back as they were, with no command; and
// the RFC 2217 client's answers to the commands must be telnet commands only, no data. The
// libFuzzer target runs inputs through RunTelnetDecoderInput.
//
// Input layout: the chunk byte, then the server's bytes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "pc/host/rfc2217_client.h"
#include "pc/host/telnet_codec.h"

namespace fuzz {

struct TelnetDecoded {
  std::vector<uint8_t> data;
  std::vector<pc::telnet::Command> commands;
};

// bytes decoded in reads of chunk bytes each (all at once when chunk is 0).
inline TelnetDecoded DecodeTelnet(const uint8_t* bytes, size_t size, size_t chunk) {
  pc::telnet::Decoder decoder;
  TelnetDecoded out;
  const size_t step = chunk == 0 ? std::max<size_t>(size, 1) : chunk;
  for (size_t at = 0; at < size; at += step) {
    decoder.Decode(bytes + at, std::min(step, size - at), &out.data, &out.commands);
  }
  return out;
}

// The commands as a server would send them, after the data.
inline std::vector<uint8_t> EncodeTelnet(const TelnetDecoded& decoded) {
  namespace telnet = pc::telnet;
  std::vector<uint8_t> out = telnet::EscapeData(decoded.data.data(), decoded.data.size());
  for (const telnet::Command& c : decoded.commands) {
    std::vector<uint8_t> bytes;
    if (c.verb == telnet::SB) {
      bytes = telnet::Subnegotiation(c.option, c.parameters);
    } else if (c.verb >= telnet::WILL) {
      bytes = telnet::Negotiation(c.verb, c.option);
    } else {
      bytes = {telnet::IAC, c.verb};
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

inline std::string RunTelnetDecoderInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return {};
  const size_t chunk = bytes[0] % 17;
  const uint8_t* stream = bytes + 1;
  const size_t length = size - 1;
  const TelnetDecoded whole = DecodeTelnet(stream, length, 0);
  const TelnetDecoded cut = DecodeTelnet(stream, length, chunk);
  if (cut.data != whole.data || cut.commands != whole.commands) {
    return "the reads' cuts changed what was decoded";
  }
  if (whole.data.size() > length) return "more data than bytes";
  const std::vector<uint8_t> again = EncodeTelnet(whole);
  const TelnetDecoded back = DecodeTelnet(again.data(), again.size(), chunk);
  if (back.data != whole.data || back.commands != whole.commands) {
    return "the decoded data and commands, encoded again, decode otherwise";
  }
  const std::vector<uint8_t> escaped = pc::telnet::EscapeData(stream, length);
  const TelnetDecoded data = DecodeTelnet(escaped.data(), escaped.size(), chunk);
  if (!data.commands.empty() || data.data != std::vector<uint8_t>(stream, stream + length)) {
    return "data with its 0xFF doubled did not come back as it was";
  }
  pc::Rfc2217Client client;
  std::vector<uint8_t> answers = client.Start(pc::LineSettings{19200, 8, 'N', 1}, 0);
  const std::vector<uint8_t> more = client.Take(whole.commands);
  answers.insert(answers.end(), more.begin(), more.end());
  const std::vector<uint8_t> purge = client.Purge();
  answers.insert(answers.end(), purge.begin(), purge.end());
  if (!DecodeTelnet(answers.data(), answers.size(), 0).data.empty()) {
    return "the client's answers hold data bytes";
  }
  return {};
}

}  // namespace fuzz
