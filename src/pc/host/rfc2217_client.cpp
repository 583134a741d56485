#include "pc/host/rfc2217_client.h"

#include <algorithm>

namespace pc {
namespace {

using namespace telnet;

// COM-PORT-OPTION commands, client to server; the server answers each with its code + 100.
constexpr uint8_t SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3, SET_STOPSIZE = 4,
                  SET_CONTROL = 5, PURGE_DATA = 12;
constexpr uint8_t kServerAnswer = 100;
constexpr unsigned kEverySetting = (1u << SET_BAUDRATE) | (1u << SET_DATASIZE) |
                                   (1u << SET_PARITY) | (1u << SET_STOPSIZE) | (1u << SET_CONTROL);
// SET-CONTROL 1: no flow control; PURGE-DATA 3: both the receive and the transmit buffer.
constexpr uint8_t kNoFlowControl = 1, kPurgeBoth = 3;

uint8_t ParityCode(char parity) {
  switch (parity) {
    case 'O':
      return 2;
    case 'E':
      return 3;
    case 'M':
      return 4;
    case 'S':
      return 5;
    default:
      return 1;
  }
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::vector<uint8_t> ComPort(uint8_t command, std::vector<uint8_t> value) {
  value.insert(value.begin(), command);
  return Subnegotiation(OPTION_COM_PORT, value);
}

}  // namespace

bool Rfc2217Client::Wanted(uint8_t option, bool local) {
  return option == OPTION_BINARY || option == OPTION_SGA || (local && option == OPTION_COM_PORT);
}

std::vector<uint8_t> Rfc2217Client::Start(const LineSettings& line, uint64_t nowMs) {
  *this = Rfc2217Client();
  line_ = line;
  startMs_ = nowMs;
  std::vector<uint8_t> out;
  for (uint8_t option : {OPTION_BINARY, OPTION_SGA}) {
    local_[option] = remote_[option] = Side::WANT_YES;
    Append(out, Negotiation(WILL, option));
    Append(out, Negotiation(DO, option));
  }
  local_[OPTION_COM_PORT] = Side::WANT_YES;
  Append(out, Negotiation(WILL, OPTION_COM_PORT));
  return out;
}

std::vector<uint8_t> Rfc2217Client::Take(const std::vector<Command>& commands) {
  std::vector<uint8_t> out;
  if (!commands.empty()) answered_ = true;
  for (const Command& c : commands) {
    const uint8_t o = c.option;
    switch (c.verb) {
      case DO:
      case DONT: {
        if (o == OPTION_COM_PORT) comPortAnswered_ = true;
        Side& side = local_[o];
        if (c.verb == DO) {
          if (side == Side::NO) {
            const bool take = Wanted(o, true);
            Append(out, Negotiation(take ? WILL : WONT, o));
            if (take) side = Side::YES;
          } else if (side == Side::WANT_YES) {
            side = Side::YES;
          } else {
            break;
          }
          if (o == OPTION_COM_PORT && side == Side::YES) Append(out, Settings());
        } else {
          if (side == Side::YES) Append(out, Negotiation(WONT, o));
          side = Side::NO;
        }
        break;
      }
      case WILL:
      case WONT: {
        Side& side = remote_[o];
        if (c.verb == WILL) {
          if (side == Side::NO) {
            const bool take = Wanted(o, false);
            Append(out, Negotiation(take ? DO : DONT, o));
            if (take) side = Side::YES;
          } else {
            side = Side::YES;
          }
        } else {
          if (side == Side::YES) Append(out, Negotiation(DONT, o));
          side = Side::NO;
        }
        break;
      }
      case SB:
        // The server's answers to the settings; NOTIFY-LINESTATE, NOTIFY-MODEMSTATE and the
        // purge's answer need nothing.
        if (o == OPTION_COM_PORT && !c.parameters.empty() && c.parameters[0] > kServerAnswer + 0 &&
            c.parameters[0] <= kServerAnswer + SET_CONTROL) {
          acknowledged_ |= 1u << (c.parameters[0] - kServerAnswer);
        }
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<uint8_t> Rfc2217Client::SetLine(const LineSettings& line) {
  line_ = line;
  if (local_[OPTION_COM_PORT] != Side::YES) return {};
  return Settings();
}

std::vector<uint8_t> Rfc2217Client::Purge() const {
  if (local_[OPTION_COM_PORT] != Side::YES) return {};
  return ComPort(PURGE_DATA, {kPurgeBoth});
}

std::vector<uint8_t> Rfc2217Client::Settings() const {
  const uint32_t baud = line_.baud;
  std::vector<uint8_t> out;
  Append(out,
         ComPort(SET_BAUDRATE, {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
                                static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)}));
  Append(out, ComPort(SET_DATASIZE, {static_cast<uint8_t>(line_.dataBits)}));
  Append(out, ComPort(SET_PARITY, {ParityCode(line_.parity)}));
  Append(out, ComPort(SET_STOPSIZE, {static_cast<uint8_t>(line_.stopBits == 2 ? 2 : 1)}));
  Append(out, ComPort(SET_CONTROL, {kNoFlowControl}));
  return out;
}

Rfc2217Client::Outcome Rfc2217Client::State(uint64_t nowMs) const {
  const bool late = nowMs >= WaitEndsMs();
  switch (local_[OPTION_COM_PORT]) {
    case Side::YES:
      if ((acknowledged_ & kEverySetting) == kEverySetting) return Outcome::SET;
      return late ? Outcome::UNACKNOWLEDGED : Outcome::NEGOTIATING;
    case Side::NO:
      return Outcome::REFUSED;
    case Side::WANT_YES:
      break;
  }
  if (!late) return Outcome::NEGOTIATING;
  return answered_ ? Outcome::REFUSED : Outcome::SILENT;
}

std::string LineSettingsText(const LineSettings& line) {
  return std::to_string(line.baud) + " " + std::to_string(line.dataBits) + line.parity +
         std::to_string(line.stopBits);
}

}  // namespace pc
