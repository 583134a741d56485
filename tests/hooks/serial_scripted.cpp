#include "hooks/serial_scripted.h"

#include <algorithm>
#include <memory>

#include "pc/host/serial_hardware.h"

namespace pc {

void ScriptedSerialPeer::ArriveAt(uint64_t atMs, const std::vector<uint8_t>& bytes) {
  arrivals_.emplace(atMs, bytes);
}

void ScriptedSerialPeer::ReplyAfter(size_t writtenTotal, std::vector<Chunk> chunks) {
  replies_.emplace(writtenTotal, std::move(chunks));
}

std::vector<uint8_t> ScriptedSerialPeer::SentBytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(sent_.size());
  for (const Sent& s : sent_) bytes.push_back(s.byte);
  return bytes;
}

void ScriptedSerialPeer::Write(const uint8_t* data, size_t size, uint64_t nowMs) {
  for (size_t i = 0; i < size; ++i) {
    sent_.push_back({nowMs, data[i]});
    auto range = replies_.equal_range(sent_.size());
    for (auto it = range.first; it != range.second; ++it) {
      for (const Chunk& c : it->second) ArriveAt(nowMs + c.delayMs, c.bytes);
    }
    replies_.erase(range.first, range.second);
  }
}

size_t ScriptedSerialPeer::Read(uint8_t* data, size_t max, uint64_t nowMs) {
  size_t n = 0;
  while (n < max && !arrivals_.empty() && arrivals_.begin()->first <= nowMs) {
    std::vector<uint8_t>& bytes = arrivals_.begin()->second;
    const size_t take = std::min(max - n, bytes.size());
    std::copy_n(bytes.begin(), take, data + n);
    n += take;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    if (bytes.empty()) arrivals_.erase(arrivals_.begin());
  }
  return n;
}

int64_t ScriptedSerialPeer::MsUntilDue(uint64_t nowMs) const {
  if (arrivals_.empty()) return -1;
  const uint64_t at = arrivals_.begin()->first;
  return at > nowMs ? static_cast<int64_t>(at - nowMs) : 0;
}

ScriptedSerialPeer* AttachScriptedSerialPeer(int port) {
  auto peer = std::make_unique<ScriptedSerialPeer>();
  ScriptedSerialPeer* raw = peer.get();
  return ConnectSerialBackend(port, std::move(peer)) ? raw : nullptr;
}

}  // namespace pc
