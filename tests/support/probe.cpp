#include "support/probe.h"

#include <map>

#include "hooks/headless_script.h"
#include "pc/clock.h"
#include "tui/screen/keyboard.h"

namespace probe {
namespace {

uint64_t gStart = 0;
std::multimap<uint64_t, std::function<void()>> gChecks;
void (*gAlso)() = nullptr;
bool gRunning = false;

void Idle() {
  if (gAlso) gAlso();
  if (gRunning) return;
  gRunning = true;
  while (!gChecks.empty() && gChecks.begin()->first <= pc::NowMs()) {
    auto check = std::move(gChecks.begin()->second);
    gChecks.erase(gChecks.begin());
    check();
  }
  gRunning = false;
}

}  // namespace

void Start() {
  gStart = pc::NowMs();
  gChecks.clear();
  gAlso = nullptr;
  SetIdleTask(Idle);
}

void Type(uint64_t t, const std::string& text) {
  for (char c : text) {
    const uint8_t ch = static_cast<uint8_t>(c);
    pc::headless::TypeKeyAt(gStart + t, ch, ch == 13 ? 0x1C : (ch == 27 ? 0x01 : (ch == 9 ? 0x0F : 0x10)));
  }
}

void TypeExtended(uint64_t t, uint8_t scanCode) { pc::headless::TypeKeyAt(gStart + t, 0, scanCode); }

void TypeKey(uint64_t t, uint8_t character, uint8_t scanCode) {
  pc::headless::TypeKeyAt(gStart + t, character, scanCode);
}

void At(uint64_t t, std::function<void()> check) { gChecks.insert({gStart + t, std::move(check)}); }

int Pending() { return static_cast<int>(gChecks.size()); }

void AlsoRun(void (*idle)()) { gAlso = idle; }

}  // namespace probe
