// Shared by the file command tests: a headless machine with the status overview drawn, a
// temporary directory of the test's own as the current path, and helpers for keys and files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/current_path.h"
#include "files/screen_redraw.h"
#include "hooks/allocation_faults.h"
#include "hooks/file_faults.h"
#include "model/device_image.h"
#include "model/gas_table.h"
#include "model/setup_file_layout.h"
#include "pc/clock.h"
#include "pc/dos_files.h"
#include "pc/dos_files_test_support.h"
#include "pc/host/speaker.h"
#include "pc/keyboard.h"
#include "pc/safe_point.h"
#include "screens/status_overview.h"
#include "support/probe.h"
#include "support/test_machine.h"
#include "tui/screen/allocation.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/video.h"

namespace files_test {

using namespace dos_files_test;

inline constexpr uint8_t kWindowAttr = 0x5E;      // yellow on magenta
inline constexpr uint8_t kFieldAttr = 0x0E;       // yellow on black
inline constexpr uint8_t kScreenAttr = 0x1E;      // yellow on blue
inline constexpr uint8_t kAlertFrameAttr = 0x4E;  // yellow on red
inline constexpr uint8_t kBoxV = 0xB3;            // single-line frame, vertical

// The image as start-up leaves it with no monitor: the built-in defaults, every zone's gas the
// start-up gas.
inline DeviceBlocks StartUpImage() {
  DeviceBlocks image = InitialDeviceImage();
  for (ZoneParams& zone : image.zones) zone.setRefrigerant(GAS_NH3);
  return image;
}

// The image's six blocks in the order of a setup file.
inline std::string ImageBytes(DeviceBlocks& image) {
  std::string bytes;
  const BlockOperation ops[SETUP_BLOCK_COUNT] = {OP_READ_SYSTEM_PARAMS, OP_READ_ZONES,
                                                 OP_READ_CAL_TABLE,     OP_READ_FAULT_LOG,
                                                 OP_READ_SENSOR_DATA,   OP_READ_STATUS};
  for (BlockOperation op : ops) {
    const BlockArea area = ImageBlockArea(image, op);
    bytes.append(reinterpret_cast<const char*>(area.data), area.length);
  }
  return bytes;
}

// A file's worth of bytes that differ from every image the tests start from.
inline std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
  return bytes;
}

class FilesTest : public ScreenReadyTest {
 protected:
  void SetUp() override {
    ScreenReadyTest::SetUp();
    MousePresent = 0;
    PointerLevel = -1;
    pc::ClearFileFaults();
    FailAllocations(0, false);
    DeviceImage = StartUpImage();
    ScrollRect(0, ScreenColors.fg, ScreenColors.bg, 0, 0, LastRow, LastColumn, 0);
    DrawSystemFrame();
    DrawZoneFrame();
    DrawSystemValues();
    DrawStatusValues();
    DrawZoneTable();
    SetScreenRedraw(DrawOverviewValues);  // as start-up installs it
    UsePath("", dir_.path() + "/");
    liveAllocations_ = LiveAllocations();
    probe::Start();
  }
  void TearDown() override {
    SetScreenRedraw(nullptr);
    pc::ClearFileFaults();
    FailAllocations(0, false);
    EXPECT_EQ(pc::OpenFileCount(), 0) << "every file is closed";
    EXPECT_EQ(LiveAllocations(), liveAllocations_) << "every buffer is freed";
    HeadlessTest::TearDown();
  }

  static void UsePath(const std::string& drive, const std::string& directory) {
    std::strcpy(CurrentPath.drive, drive.c_str());
    std::strcpy(CurrentPath.directory, directory.c_str());
  }

  // The keys left in the keyboard, ordinary keys as their characters.
  static std::string PendingKeys() {
    std::string keys;
    while (KeyAvailable()) {
      const int key = ReadKey(KEYS_ALL);
      keys += key > 0 ? static_cast<char>(key) : '?';
    }
    return keys;
  }

  static void TypeBackspaces(uint64_t t, int count) {
    for (int i = 0; i < count; ++i) probe::TypeKey(t, 8, pc::SCAN_BACKSPACE);
  }

  static std::string Screen() {
    std::string all;
    for (int row = 0; row <= LastRow; ++row) all += Row(row);
    return all;
  }

  TempDir dir_;
  long liveAllocations_ = 0;
};

// Checks run at virtual times from the safe points, so also while the program only waits (a
// notice on the screen for a few seconds), where the probe's idle task does not run.
class TimedChecks : public pc::SafePointClient {
 public:
  TimedChecks() : start_(pc::NowMs()) { pc::AddSafePointClient(this); }
  ~TimedChecks() override { pc::RemoveSafePointClient(this); }
  TimedChecks(const TimedChecks&) = delete;
  TimedChecks& operator=(const TimedChecks&) = delete;

  // check runs once t ms have passed since the checks were made.
  void At(uint64_t t, std::function<void()> check) {
    checks_.emplace(start_ + t, std::move(check));
  }
  int Pending() const { return static_cast<int>(checks_.size()); }

  bool Service(uint64_t nowMs) override {
    while (!checks_.empty() && checks_.begin()->first <= nowMs) {
      auto check = std::move(checks_.begin()->second);
      checks_.erase(checks_.begin());
      check();
    }
    return false;
  }
  int64_t MsUntilDue(uint64_t nowMs) const override {
    if (checks_.empty()) return -1;
    const uint64_t at = checks_.begin()->first;
    return at > nowMs ? static_cast<int64_t>(at - nowMs) : 0;
  }

 private:
  uint64_t start_;
  std::multimap<uint64_t, std::function<void()>> checks_;
};

}  // namespace files_test
