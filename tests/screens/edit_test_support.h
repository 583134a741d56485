// Shared by the tests of the edit screens and the device commands: a fixture with the status
// overview drawn and a scripted monitor on the link, keys typed at steps of virtual time, and the
// frames those commands exchange.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line/switches.h"
#include "hooks/headless_script.h"
#include "link/block_transfers_test_support.h"
#include "model/device_image.h"
#include "model/gas_table.h"
#include "pc/host/serial_hardware.h"
#include "pc/keyboard.h"
#include "screens/status_overview.h"
#include "sim/monitor.h"
#include "sim/sim_backend.h"
#include "support/probe.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/shadow.h"

namespace edit_test {

using link_test::Bytes;

// Keys typed one after the other, stepMs of virtual time apart, from startMs after probe::Start.
// The step is longer than any pause of the commands between two keys (the 200 ms after a pick
// list), so every key arrives when the program waits for it, after every keyboard flush.
class KeyScript {
 public:
  explicit KeyScript(uint64_t startMs = 300, uint64_t stepMs = 300) : t_(startMs), step_(stepMs) {}

  KeyScript& Type(const std::string& text) {
    for (char c : text) {
      const uint8_t ch = static_cast<uint8_t>(c);
      probe::TypeKey(t_, ch, ScanCodeOf(ch));
      t_ += step_;
    }
    return *this;
  }
  KeyScript& Enter() { return Type("\r"); }
  KeyScript& Escape() { return Type("\x1B"); }
  KeyScript& Tab() { return Type("\t"); }
  KeyScript& Backspace(int count = 1) {
    return Type(std::string(static_cast<size_t>(count), '\b'));
  }
  KeyScript& Extended(uint8_t scanCode, int count = 1) {
    for (int i = 0; i < count; ++i) {
      probe::TypeExtended(t_, scanCode);
      t_ += step_;
    }
    return *this;
  }
  KeyScript& Down(int count = 1) { return Extended(pc::SCAN_DOWN, count); }
  KeyScript& Up(int count = 1) { return Extended(pc::SCAN_UP, count); }
  // Lets ms more pass before the next key (a transfer, a notice).
  KeyScript& Wait(uint64_t ms) {
    t_ += ms;
    return *this;
  }
  // The time the next key would be typed.
  uint64_t Next() const { return t_; }

 private:
  static uint8_t ScanCodeOf(uint8_t ch) {
    switch (ch) {
      case 13:
        return pc::SCAN_ENTER;
      case 27:
        return pc::SCAN_ESCAPE;
      case 9:
        return pc::SCAN_TAB;
      case 8:
        return pc::SCAN_BACKSPACE;
      default:
        return 0x10;
    }
  }
  uint64_t t_, step_;
};

// The overview drawn from the built-in image (every zone NH3), the link on COM1 with a scripted
// monitor behind it, the program's shadow setting, the probe as the idle task, no switches.
class EditScreenTest : public link_test::LinkTest {
 protected:
  void SetUp() override {
    link_test::LinkTest::SetUp();
    for (ZoneParams& z : DeviceImage.zones) z.setRefrigerant(GAS_NH3);
    SerialNumberSwitch = 0;
    SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
    DrawSystemFrame();
    DrawZoneFrame();
    DrawSystemValues();
    DrawZoneTable();
    DrawStatusValues();
    probe::Start();
    // A command that waits for a key no test types is a failure: stop after ten virtual minutes.
    pc::headless::SetStarvationLimit(10 * 60 * 1000);
  }
  void TearDown() override {
    unsetenv("KVT_SIM_OPTIONS");
    SetIdleTask(nullptr);
    SerialNumberSwitch = 0;
    link_test::LinkTest::TearDown();
  }

  // The keys left in the keyboard after a command, as read.
  static std::string PendingKeys() {
    std::string keys;
    while (KeyAvailable()) keys += static_cast<char>(ReadKey(KEYS_ALL));
    return keys;
  }

  // The simulated monitor (kvt-sim's switches in options) on COM1 in place of the scripted peer.
  static sim::Monitor* AttachSimulatedMonitor(const char* options) {
    setenv("KVT_SIM_OPTIONS", options, 1);
    std::unique_ptr<pc::SerialBackend> backend = sim::MakeSimBackend();
    EXPECT_TRUE(backend) << sim::SimBackendError();
    sim::Monitor* monitor = sim::LastSimMonitor();
    EXPECT_TRUE(pc::ConnectSerialBackend(0, std::move(backend)));
    return monitor;
  }

  // The monitor answers the requests whose last bytes bring the bytes sent in all to the given
  // totals, in order.
  void Answer(const std::vector<std::pair<size_t, Bytes>>& replies) {
    for (const auto& [total, response] : replies) AnswerAt(total, response);
  }
};

template <class Block>
Bytes BlockBytes(const Block& block) {
  return Bytes(block.bytes, block.bytes + sizeof block.bytes);
}

inline Bytes ZonesBytes() {
  Bytes b(ZONES_SIZE);
  std::memcpy(b.data(), DeviceImage.zones, ZONES_SIZE);
  return b;
}

inline Bytes Frames(std::initializer_list<Bytes> frames) {
  Bytes all;
  for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

inline std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

}  // namespace edit_test
