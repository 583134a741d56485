/*
 * Feeds keys to a machine that runs without a display and reads its text memory back. A static
 * initializer registers the factory, so headless machines get a ScriptedFrontEnd. Immediate keys
 * go straight to the keyboard; timed keys wait in the script until PollInput finds their time
 * reached, and MsUntilDue tells how long that is. The screen helpers read text memory and the CRTC
 * directly, so Present has nothing to do.
 */
#include "hooks/headless_script.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "pc/clock.h"
#include "pc/host/headless.h"
#include "pc/host/video_hardware.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"

namespace pc {
namespace {

struct ScriptedKey {
  uint8_t character;
  uint8_t scanCode;
};

class ScriptedFrontEnd final : public FrontEnd {
 public:
  // Ordered by due time; keys with the same time keep their order of insertion and are typed in
  // it.
  std::multimap<uint64_t, ScriptedKey> script;
  uint64_t starvationLimit = 24ULL * 3600 * 1000;
  uint64_t lastBusyMs = 0;

  bool PollInput(uint64_t nowMs) override {
    bool any = false;
    while (!script.empty() && script.begin()->first <= nowMs) {
      PushKey(script.begin()->second.character, script.begin()->second.scanCode);
      script.erase(script.begin());
      any = true;
    }
    // Unread or still scheduled keys count as activity, so the starvation time runs only while
    // both the ring and the script are empty.
    if (any || KeyInRing() || !script.empty()) lastBusyMs = nowMs;
    if (OnVirtualClock() && nowMs - lastBusyMs > starvationLimit) {
      std::fprintf(stderr,
                   "headless machine: the program has waited %llu ms of virtual time for a key "
                   "that the test never types\n",
                   static_cast<unsigned long long>(nowMs - lastBusyMs));
      std::abort();
    }
    return any;
  }

  void Present(bool) override {}
  void Bell() override {}
  // -1 means nothing is scheduled, 0 that a key is already due; a key at 500 seen from 200 gives
  // 300.
  int64_t MsUntilDue(uint64_t nowMs) const override {
    if (script.empty()) return -1;
    const uint64_t at = script.begin()->first;
    return at > nowMs ? static_cast<int64_t>(at - nowMs) : 0;
  }
  void Shutdown() override {}
};

// Null when the current front end is not a scripted one; TypeKeyAt and SetStarvationLimit then do
// nothing.
ScriptedFrontEnd* Headless() { return dynamic_cast<ScriptedFrontEnd*>(CurrentFrontEnd()); }

// A cell is a character byte and then an attribute byte, so row 1, column 2 starts at offset 164.
const uint8_t* Cell(int row, int col) {
  return RealPointer(TextSegment(), static_cast<uint16_t>((row * 80 + col) * 2));
}

std::unique_ptr<FrontEnd> MakeScriptedFrontEnd(const MachineOptions&) {
  return std::make_unique<ScriptedFrontEnd>();
}

// Installed before any test starts a machine.
[[maybe_unused]] const bool kScriptInstalled =
    (SetHeadlessFrontEndFactory(MakeScriptedFrontEnd), true);

}  // namespace

namespace headless {

void TypeText(std::string_view text) {
  for (char c : text) PushCharacter(static_cast<uint8_t>(c));
}
void TypeKey(uint8_t character, uint8_t scanCode) { PushKey(character, scanCode); }
void TypeExtended(uint8_t scanCode) { PushExtendedKey(scanCode); }

void TypeKeyAt(uint64_t atMs, uint8_t character, uint8_t scanCode) {
  if (ScriptedFrontEnd* h = Headless()) h->script.insert({atMs, {character, scanCode}});
}

void MoveMouse(int row, int col, int buttons) {
  MouseHostInput(col * MOUSE_UNITS_PER_CELL, row * MOUSE_UNITS_PER_CELL, buttons);
}

std::string ScreenRow(int row) { return ScreenText(row, 0, 80); }

std::string ScreenText(int row, int col, int length) {
  std::string s;
  // Stops at the right edge: column 78 with length 5 gives two characters.
  for (int i = 0; i < length && col + i < 80; ++i)
    s.push_back(static_cast<char>(*Cell(row, col + i)));
  return s;
}

uint8_t CharAt(int row, int col) { return Cell(row, col)[0]; }
uint8_t AttrAt(int row, int col) { return Cell(row, col)[1]; }

int CursorRow() { return CrtcCursorLocation() / 80; }
int CursorCol() { return CrtcCursorLocation() % 80; }
bool CursorVisible() { return CursorShown(); }

void SetStarvationLimit(uint64_t ms) {
  if (ScriptedFrontEnd* h = Headless()) h->starvationLimit = ms;
}

}  // namespace headless
}  // namespace pc
