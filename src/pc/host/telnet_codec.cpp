#include "pc/host/telnet_codec.h"

namespace pc::telnet {
namespace {

bool IsNegotiation(uint8_t verb) { return verb >= WILL && verb <= DONT; }

}  // namespace

void Decoder::Decode(const uint8_t* in, size_t size, std::vector<uint8_t>* data,
                     std::vector<Command>* commands) {
  for (size_t i = 0; i < size; ++i) Step(in[i], data, commands);
}

void Decoder::Step(uint8_t b, std::vector<uint8_t>* data, std::vector<Command>* commands) {
  switch (state_) {
    case State::DATA:
      if (b == IAC) {
        state_ = State::IAC;
      } else {
        data->push_back(b);
      }
      break;
    case State::IAC:
      if (b == IAC) {  // a doubled 0xFF: one data byte
        data->push_back(IAC);
        state_ = State::DATA;
      } else if (IsNegotiation(b)) {
        command_ = Command{b, 0, {}};
        state_ = State::OPTION;
      } else if (b == SB) {
        command_ = Command{SB, 0, {}};
        state_ = State::SB_OPTION;
      } else {  // NOP, GA, a stray SE …: nothing to answer
        commands->push_back(Command{b, 0, {}});
        state_ = State::DATA;
      }
      break;
    case State::OPTION:
      command_.option = b;
      commands->push_back(std::move(command_));
      state_ = State::DATA;
      break;
    case State::SB_OPTION:
      command_.option = b;
      state_ = State::SB;
      break;
    case State::SB:
      if (b == IAC) {
        state_ = State::SB_IAC;
      } else {
        command_.parameters.push_back(b);
      }
      break;
    case State::SB_IAC:
      if (b == IAC) {
        command_.parameters.push_back(IAC);
        state_ = State::SB;
      } else if (b == SE) {
        commands->push_back(std::move(command_));
        state_ = State::DATA;
      } else {
        // A server that ends a subnegotiation with a command other than SE: it ends there, and
        // the byte after IAC is read as the command it starts.
        commands->push_back(std::move(command_));
        state_ = State::IAC;
        Step(b, data, commands);
        return;
      }
      break;
  }
  // A subnegotiation that never ends holds no more than a server could mean by it.
  if (state_ == State::SB && command_.parameters.size() > 1024) command_.parameters.clear();
}

std::vector<uint8_t> EscapeData(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size + 8);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(data[i]);
    if (data[i] == IAC) out.push_back(IAC);
  }
  return out;
}

std::vector<uint8_t> Negotiation(uint8_t verb, uint8_t option) { return {IAC, verb, option}; }

std::vector<uint8_t> Subnegotiation(uint8_t option, const std::vector<uint8_t>& parameters) {
  std::vector<uint8_t> out{IAC, SB, option};
  const std::vector<uint8_t> escaped = EscapeData(parameters.data(), parameters.size());
  out.insert(out.end(), escaped.begin(), escaped.end());
  out.push_back(IAC);
  out.push_back(SE);
  return out;
}

}  // namespace pc::telnet
