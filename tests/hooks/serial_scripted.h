// A scripted serial peer for tests: it records what the UART sends and when, and makes scripted
// bytes arrive at given times of the machine's clock (or at given times after the program has
// sent a given number of bytes, which is how a test answers requests).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "pc/serial_backend.h"

namespace pc {

class ScriptedSerialPeer final : public SerialBackend {
 public:
  struct Sent {
    uint64_t atMs;
    uint8_t byte;
  };
  struct Chunk {
    uint64_t delayMs;  // after the moment the reply is triggered
    std::vector<uint8_t> bytes;
  };

  // Bytes that arrive at the UART at atMs (NowMs).
  void ArriveAt(uint64_t atMs, const std::vector<uint8_t>& bytes);
  // Once the program has sent writtenTotal bytes in all, the chunks arrive at their delays.
  void ReplyAfter(size_t writtenTotal, std::vector<Chunk> chunks);

  std::vector<uint8_t> SentBytes() const;
  const std::vector<Sent>& SentLog() const { return sent_; }
  void ClearSent() { sent_.clear(); }

  const std::vector<LineSettings>& Configurations() const { return configurations_; }
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  // The modem lines the peer shows (MSR bits 4-7).
  void SetModemLines(uint8_t lines) { modemLines_ = lines; }

  void Configure(const LineSettings& settings) override { configurations_.push_back(settings); }
  void SetModemControl(bool dtr, bool rts) override {
    dtr_ = dtr;
    rts_ = rts;
  }
  uint8_t ModemStatus() override { return modemLines_; }
  void Write(const uint8_t* data, size_t size, uint64_t nowMs) override;
  size_t Read(uint8_t* data, size_t max, uint64_t nowMs) override;
  int64_t MsUntilDue(uint64_t nowMs) const override;

 private:
  std::vector<Sent> sent_;
  std::multimap<uint64_t, std::vector<uint8_t>> arrivals_;
  std::multimap<size_t, std::vector<Chunk>> replies_;
  std::vector<LineSettings> configurations_;
  bool dtr_ = false, rts_ = false;
  uint8_t modemLines_ = MODEM_CTS | MODEM_DSR | MODEM_DCD;
};

// Connects a new scripted peer to port 0 (COM1) or 1 (COM2) of the running machine; null when
// the machine has no such port. The peer lives until the port gets another backend or the
// machine stops.
ScriptedSerialPeer* AttachScriptedSerialPeer(int port);

}  // namespace pc
