// Helpers for the tests of the block transfers and of the sequences built on them: the frames of
// this Modbus dialect, built here on their own, a fixture with a scripted peer on the link, and
// snapshots of the screen at given virtual times (taken at safe points, so also in the middle of a
// transaction or a wait).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hooks/allocation_faults.h"
#include "hooks/headless_script.h"
#include "hooks/serial_scripted.h"
#include "link/block_transfers.h"
#include "link/serial_driver.h"
#include "modbus/modbus_protocol.h"
#include "model/device_image.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/safe_point.h"
#include "support/crc_frames.h"
#include "support/test_machine.h"
#include "tui/screen/allocation.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/video.h"

namespace link_test {

using Bytes = std::vector<uint8_t>;
using Chunk = pc::ScriptedSerialPeer::Chunk;

using test_frames::WithCrc;

inline Bytes Header(uint8_t node, uint8_t function, uint16_t reg, uint16_t length) {
  return {node,
          function,
          static_cast<uint8_t>(reg >> 8),
          static_cast<uint8_t>(reg),
          static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length)};
}

inline Bytes ReadRequest(uint8_t node, uint16_t reg, uint16_t length) {
  return WithCrc(Header(node, 3, reg, length));
}

// Node, 16, register, length, a byte count of 0, the block, the CRC.
inline Bytes WriteRequest(uint8_t node, uint16_t reg, const uint8_t* block, uint16_t length) {
  Bytes frame = Header(node, 16, reg, length);
  frame.push_back(0);
  frame.insert(frame.end(), block, block + length);
  return WithCrc(frame);
}

inline Bytes ReadResponse(const Bytes& block, uint8_t node = 1, uint8_t function = 3) {
  Bytes frame{node, function, static_cast<uint8_t>(block.size())};
  frame.insert(frame.end(), block.begin(), block.end());
  return WithCrc(frame);
}

inline Bytes WriteResponse(uint16_t reg, uint16_t length, uint8_t node = 1) {
  return WithCrc(Header(node, 16, reg, length));
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// n bytes that differ from block to block (seed) and from byte to byte.
inline Bytes Pattern(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed * 17 + 5);
  return b;
}

// Text and attributes of page 0 (colour text memory) at one moment.
struct Snapshot {
  uint64_t atMs = 0;                                               // when it was taken
  std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 25 * 2);  // character, attribute
  std::string Text(int row, int col, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(cells[(row * 80 + col + i) * 2]);
    return text;
  }
  uint8_t Attr(int row, int col) const { return cells[(row * 80 + col) * 2 + 1]; }
};

inline Snapshot TakeSnapshot(uint64_t nowMs) {
  Snapshot s;
  s.atMs = nowMs;
  std::memcpy(s.cells.data(), pc::RealPointer(pc::COLOUR_TEXT_SEGMENT, 0), s.cells.size());
  return s;
}

// Snapshots at virtual times: each is taken at the first safe point at or after its time, and
// the waits of the virtual clock stop at those times.
class ScreenTimeline : public pc::SafePointClient {
 public:
  ScreenTimeline() { pc::AddSafePointClient(this); }
  ~ScreenTimeline() override { pc::RemoveSafePointClient(this); }
  ScreenTimeline(const ScreenTimeline&) = delete;
  ScreenTimeline& operator=(const ScreenTimeline&) = delete;

  // A snapshot at atMs (pc::NowMs) under the name.
  void At(uint64_t atMs, const std::string& name) { pending_.emplace(atMs, name); }
  const Snapshot& Get(const std::string& name) const {
    static const Snapshot kMissing;
    const auto it = taken_.find(name);
    EXPECT_NE(it, taken_.end()) << "no snapshot " << name;
    return it == taken_.end() ? kMissing : it->second;
  }

  bool Service(uint64_t nowMs) override {
    while (!pending_.empty() && pending_.begin()->first <= nowMs) {
      taken_[pending_.begin()->second] = TakeSnapshot(nowMs);
      pending_.erase(pending_.begin());
    }
    return false;
  }
  int64_t MsUntilDue(uint64_t nowMs) const override {
    if (pending_.empty()) return -1;
    const uint64_t at = pending_.begin()->first;
    return at > nowMs ? static_cast<int64_t>(at - nowMs) : 0;
  }

 private:
  std::multimap<uint64_t, std::string> pending_;
  std::map<std::string, Snapshot> taken_;
};

// When a text stood at a screen position: the first and the last safe point at which it was seen
// there, how many separate times it appeared, and (with keepScreen) the screen at the last of
// those safe points.
class TextWatch : public pc::SafePointClient {
 public:
  TextWatch(int row, int col, std::string text, bool keepScreen = false)
      : row_(row), col_(col), text_(std::move(text)), keepScreen_(keepScreen) {
    pc::AddSafePointClient(this);
  }
  ~TextWatch() override { pc::RemoveSafePointClient(this); }
  TextWatch(const TextWatch&) = delete;
  TextWatch& operator=(const TextWatch&) = delete;

  bool Service(uint64_t nowMs) override {
    const bool shown =
        pc::headless::ScreenText(row_, col_, static_cast<int>(text_.size())) == text_;
    if (shown && !shownNow_) {
      ++appearances;
      if (appearances == 1) firstMs = nowMs;
    }
    if (shown) {
      lastMs = nowMs;
      if (keepScreen_) lastScreen = TakeSnapshot(nowMs);
    }
    shownNow_ = shown;
    return false;
  }

  int appearances = 0;
  uint64_t firstMs = 0, lastMs = 0;
  Snapshot lastScreen;

 private:
  int row_, col_;
  std::string text_;
  bool keepScreen_;
  bool shownNow_ = false;
};

inline uint8_t Attribute(const ColorPair& pair) { return MakeAttribute(pair.fg, pair.bg); }

// A headless machine with the colour scheme, the built-in image, and the link open on COM1 with a
// scripted peer behind it.
class LinkTest : public ScreenReadyTest {
 protected:
  void SetUp() override {
    ScreenReadyTest::SetUp();
    FailAllocations(0, false);
    ResetDeviceImage();
    peer = pc::AttachScriptedSerialPeer(0);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(OpenLink(0), SERIAL_OK);
  }
  void TearDown() override {
    CloseLink();
    for (int port = 0; port < SERIAL_PORT_COUNT; ++port)
      gSerialPorts[port] = SerialPortDefaults(port);
    KvtLink().port = 0;
    FailAllocations(0, false);
    ResetDeviceImage();
    HeadlessTest::TearDown();
  }

  // Answers the request that brings the bytes sent in all to writtenTotal, after delayMs.
  void AnswerAt(size_t writtenTotal, const Bytes& response, uint64_t delayMs = 5) {
    peer->ReplyAfter(writtenTotal, {{delayMs, response}});
  }

  pc::ScriptedSerialPeer* peer = nullptr;
};

}  // namespace link_test
