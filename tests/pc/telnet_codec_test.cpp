// The telnet decoder and encoders, and the RFC 2217 client's negotiation, without a socket.
#include "pc/host/telnet_codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/host/rfc2217_client.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pc::telnet::Command;
namespace telnet = pc::telnet;
constexpr uint8_t IAC = telnet::IAC, SB = telnet::SB, SE = telnet::SE, WILL = telnet::WILL,
                  WONT = telnet::WONT, DO = telnet::DO, DONT = telnet::DONT;
constexpr uint8_t COM_PORT = telnet::OPTION_COM_PORT, BINARY = telnet::OPTION_BINARY,
                  SGA = telnet::OPTION_SGA, ECHO = 1, TERMINAL_TYPE = 24;

struct Decoded {
  Bytes data;
  std::vector<Command> commands;
};

// in decoded in chunks of chunk bytes (the last may be shorter).
Decoded DecodeInChunks(const Bytes& in, size_t chunk) {
  telnet::Decoder decoder;
  Decoded out;
  for (size_t i = 0; i < in.size(); i += chunk) {
    decoder.Decode(in.data() + i, std::min(chunk, in.size() - i), &out.data, &out.commands);
  }
  return out;
}

// The same bytes give the same data and commands however the reads cut them.
TEST(TelnetDecoder, DataAndCommandsWhateverTheReadsCut) {
  const struct {
    const char* name;
    Bytes in;
    Bytes data;
    std::vector<Command> commands;
  } cases[] = {
      {"plain data", {0x01, 0x03, 0x00, 0x0D, 0x0A}, {0x01, 0x03, 0x00, 0x0D, 0x0A}, {}},
      {"doubled 0xFF", {0x01, IAC, IAC, IAC, IAC, 0x02}, {0x01, 0xFF, 0xFF, 0x02}, {}},
      {"ser2net's opening",
       {IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, BINARY, IAC, DO, COM_PORT},
       {},
       {{WILL, SGA, {}}, {DO, SGA, {}}, {WILL, BINARY, {}}, {DO, COM_PORT, {}}}},
      {"NOTIFY-LINESTATE and NOTIFY-MODEMSTATE in the data",
       {0x01, IAC, SB, COM_PORT, 106, 0x60, IAC, SE, 0x03, IAC, SB, COM_PORT, 107, 0xB0, IAC, SE,
        0x04},
       {0x01, 0x03, 0x04},
       {{SB, COM_PORT, {106, 0x60}}, {SB, COM_PORT, {107, 0xB0}}}},
      {"a 0xFF doubled inside a subnegotiation",
       {IAC, SB, COM_PORT, 101, 0x00, 0x00, IAC, IAC, 0x80, IAC, SE},
       {},
       {{SB, COM_PORT, {101, 0x00, 0x00, 0xFF, 0x80}}}},
      {"NOP and GA", {0x05, IAC, 241, 0x06, IAC, 249}, {0x05, 0x06}, {{241, 0, {}}, {249, 0, {}}}},
      {"a subnegotiation ended by another command",
       {IAC, SB, COM_PORT, 106, IAC, WILL, ECHO, 0x07},
       {0x07},
       {{SB, COM_PORT, {106}}, {WILL, ECHO, {}}}},
  };
  for (const auto& c : cases) {
    for (size_t chunk = 1; chunk <= c.in.size(); ++chunk) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      const Decoded got = DecodeInChunks(c.in, chunk);
      EXPECT_EQ(got.data, c.data);
      EXPECT_EQ(got.commands, c.commands);
    }
  }
}

TEST(TelnetEncoder, DataDoublesEach0xFFAndSubnegotiationsAreFramed) {
  const Bytes data = {0x01, 0xFF, 0x02, 0xFF, 0xFF};
  EXPECT_EQ(telnet::EscapeData(data.data(), data.size()),
            (Bytes{0x01, IAC, IAC, 0x02, IAC, IAC, IAC, IAC}));
  EXPECT_EQ(telnet::Negotiation(WILL, COM_PORT), (Bytes{IAC, WILL, COM_PORT}));
  EXPECT_EQ(telnet::Subnegotiation(COM_PORT, {1, 0x00, 0x00, 0xFF, 0x00}),
            (Bytes{IAC, SB, COM_PORT, 1, 0x00, 0x00, IAC, IAC, 0x00, IAC, SE}));
  // What the encoder doubles the decoder undoes.
  const Decoded back = DecodeInChunks(telnet::EscapeData(data.data(), data.size()), 3);
  EXPECT_EQ(back.data, data);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes ComPort(Bytes parameters) { return telnet::Subnegotiation(COM_PORT, parameters); }

const pc::LineSettings kLine{19200, 8, 'N', 1};
const Bytes kSettings19200 = Concat({ComPort({1, 0x00, 0x00, 0x4B, 0x00}), ComPort({2, 8}),
                                     ComPort({3, 1}), ComPort({4, 1}), ComPort({5, 1})});
const std::vector<Command> kAcknowledgements = {{SB, COM_PORT, {101, 0, 0, 0x4B, 0}},
                                                {SB, COM_PORT, {102, 8}},
                                                {SB, COM_PORT, {103, 1}},
                                                {SB, COM_PORT, {104, 1}},
                                                {SB, COM_PORT, {105, 1}}};

TEST(Rfc2217Client, AsksForItsOptionsAndSetsTheLineOnceComPortControlIsOn) {
  pc::Rfc2217Client client;
  EXPECT_EQ(client.Start(kLine, 5000), (Bytes{IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA,
                                              IAC, DO, SGA, IAC, WILL, COM_PORT}));
  EXPECT_EQ(client.State(5000), pc::Rfc2217Client::Outcome::NEGOTIATING);
  EXPECT_EQ(client.Purge(), Bytes{});  // no purge before COM port control is on
  // The server agrees to what was asked: no answer to an answer, then the settings.
  EXPECT_EQ(client.Take({{WILL, BINARY, {}}, {DO, BINARY, {}}, {WILL, SGA, {}}, {DO, SGA, {}}}),
            Bytes{});
  EXPECT_EQ(client.Take({{DO, COM_PORT, {}}}), kSettings19200);
  EXPECT_TRUE(client.Waiting(5100));
  // Notifications need nothing; the acknowledgements end the wait.
  EXPECT_EQ(client.Take({{SB, COM_PORT, {106, 0x60}}, {SB, COM_PORT, {107, 0x30}}}), Bytes{});
  EXPECT_EQ(client.Take(kAcknowledgements), Bytes{});
  EXPECT_EQ(client.State(5100), pc::Rfc2217Client::Outcome::SET);
  EXPECT_EQ(client.Purge(), ComPort({12, 3}));
  // The line programmed again is set again.
  EXPECT_EQ(client.SetLine({9600, 7, 'E', 2}),
            Concat({ComPort({1, 0x00, 0x00, 0x25, 0x80}), ComPort({2, 7}), ComPort({3, 3}),
                    ComPort({4, 2}), ComPort({5, 1})}));
  EXPECT_EQ(pc::LineSettingsText({9600, 7, 'E', 2}), "9600 7E2");
}

// What the client does not support it refuses as the protocol wants, once; a refusal of what it
// asked for is taken without an answer.
TEST(Rfc2217Client, RefusesWhatItDoesNotSupport) {
  pc::Rfc2217Client client;
  client.Start(kLine, 0);
  EXPECT_EQ(
      client.Take(
          {{WILL, ECHO, {}}, {DO, TERMINAL_TYPE, {}}, {DONT, ECHO, {}}, {WONT, TERMINAL_TYPE, {}}}),
      (Bytes{IAC, DONT, ECHO, IAC, WONT, TERMINAL_TYPE}));
  EXPECT_EQ(client.Take({{WONT, BINARY, {}}, {DONT, SGA, {}}}), Bytes{});
  // A server that turns an option off that it had on is answered.
  EXPECT_EQ(client.Take({{WILL, BINARY, {}}}), (Bytes{IAC, DO, BINARY}));
  EXPECT_EQ(client.Take({{WONT, BINARY, {}}}), (Bytes{IAC, DONT, BINARY}));
  EXPECT_EQ(client.Take({{WONT, BINARY, {}}}), Bytes{});
  EXPECT_EQ(client.Take({{DO, SGA, {}}}), (Bytes{IAC, WILL, SGA}));
}

TEST(Rfc2217Client, TheOutcomeOfEachKindOfServer) {
  using Outcome = pc::Rfc2217Client::Outcome;
  const struct {
    const char* name;
    std::vector<Command> answers;
    Outcome at999, at1000;
  } cases[] = {
      {"refuses COM port control", {{DONT, COM_PORT, {}}}, Outcome::REFUSED, Outcome::REFUSED},
      {"never answers", {}, Outcome::NEGOTIATING, Outcome::SILENT},
      {"answers but not COM port control",
       {{DO, BINARY, {}}},
       Outcome::NEGOTIATING,
       Outcome::REFUSED},
      {"never acknowledges", {{DO, COM_PORT, {}}}, Outcome::NEGOTIATING, Outcome::UNACKNOWLEDGED},
      {"acknowledges some",
       {{DO, COM_PORT, {}}, kAcknowledgements[0], kAcknowledgements[4]},
       Outcome::NEGOTIATING,
       Outcome::UNACKNOWLEDGED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Rfc2217Client client;
    client.Start(kLine, 7000);
    client.Take(c.answers);
    EXPECT_EQ(client.State(7999), c.at999);
    EXPECT_EQ(client.State(8000), c.at1000);
    EXPECT_FALSE(client.Waiting(8000));
    EXPECT_EQ(client.WaitEndsMs(), 8000u);
  }
}

}  // namespace
