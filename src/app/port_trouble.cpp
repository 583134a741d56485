#include "app/port_trouble.h"

#include <algorithm>
#include <cstring>

#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/safe_point.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/video.h"

namespace {

constexpr int kRowWidth = LastColumn + 1;
constexpr int kRowBytes = kRowWidth * 2;

// The trouble on the screen: the rows it took, what they showed before and what the trouble
// made of them. Once kept, it looks for a key or a button at every safe point, so the rows are
// given back before the program acts on it.
class ShownTrouble final : public pc::SafePointClient {
 public:
  void Show(const std::string& text) {
    TakeOff();
    text_ = text;
    int cursorRow = 0, cursorCol = 0;
    GetCursor(&cursorRow, &cursorCol);
    const PortTroubleRows rows = SplitPortTrouble(text, kRowWidth);
    top_ = rows.second.empty() ? LastRow : LastRow - 1;
    SaveRect(top_, 0, LastRow, LastColumn, before_);
    ScrollRect(0, AlertColors.fg, AlertColors.bg, top_, 0, LastRow, LastColumn, 0);
    SetCursor(top_, 0);
    PutStringN(rows.first.c_str(), AlertColors.fg, AlertColors.bg, kRowWidth);
    if (!rows.second.empty()) {
      SetCursor(LastRow, 0);
      PutStringN(rows.second.c_str(), AlertColors.fg, AlertColors.bg, kRowWidth);
    }
    SaveRect(top_, 0, LastRow, LastColumn, drawn_);
    SetCursor(cursorRow, cursorCol);
    shown_ = true;
  }

  void WatchKeys() {
    if (!shown_) return;
    if (top_ != LastRow) {
      TakeOff();
      Show(FitPortTroubleToRow(text_, kRowWidth));
    }
    const pc::MouseDriverState& mouse = pc::MouseDriver();
    buttons_ = mouse.buttons;
    presses_ = mouse.unreportedPresses;
    pc::AddSafePointClient(this);
  }

  // Each cell that still shows the trouble gets back what it showed before.
  void TakeOff() {
    if (!shown_) return;
    shown_ = false;
    pc::RemoveSafePointClient(this);
    uint8_t now[2 * kRowBytes];
    SaveRect(top_, 0, LastRow, LastColumn, now);
    const int bytes = (LastRow - top_ + 1) * kRowBytes;
    for (int at = 0; at < bytes; at += 2) {
      if (std::memcmp(now + at, drawn_ + at, 2) == 0) std::memcpy(now + at, before_ + at, 2);
    }
    RestoreRect(top_, 0, LastRow, LastColumn, now);
  }

  const std::string& Shown() const {
    static const std::string kNoneShown;
    return shown_ ? text_ : kNoneShown;
  }

  bool Service(uint64_t) override {
    const pc::MouseDriverState& mouse = pc::MouseDriver();
    const bool pressed = (mouse.buttons & ~buttons_) != 0 || mouse.unreportedPresses > presses_;
    buttons_ = mouse.buttons;
    presses_ = mouse.unreportedPresses;
    if (pc::KeyInRing() || pressed) TakeOff();
    return false;
  }

 private:
  bool shown_ = false;
  std::string text_;
  int top_ = LastRow;
  int buttons_ = 0, presses_ = 0;  // the mouse as last seen: a new press counts as a key
  uint8_t before_[2 * kRowBytes] = {};
  uint8_t drawn_[2 * kRowBytes] = {};
};

ShownTrouble gTrouble;

}  // namespace

PortTroubleRows SplitPortTrouble(const std::string& text, int width) {
  const size_t w = static_cast<size_t>(width);
  if (text.size() <= w) return {text, {}};
  size_t end = text.rfind(' ', w);  // a blank at w ends a full first row
  if (end == std::string::npos || end == 0 || text.size() - (end + 1) > w) end = w;
  const size_t next = text[end] == ' ' ? end + 1 : end;
  return {text.substr(0, end), text.substr(next)};
}

namespace {

// The text with the middle of its longest word left out so that it fits width (the start and the
// end of a device name tell most), or empty when that word is too short to give enough.
std::string ElideLongestWord(const std::string& text, size_t w) {
  size_t start = 0, length = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end - at > length) {
      start = at;
      length = end - at;
    }
    at = end + 1;
  }
  constexpr size_t kDots = 3, kKeptEachSide = 8;  // at least this much of the word on each side
  const size_t excess = text.size() - w;
  if (length < excess + kDots + 2 * kKeptEachSide) return {};
  const size_t kept = length - excess - kDots;
  const size_t head = kept - kept / 2;
  return text.substr(0, start + head) + "..." + text.substr(start + length - kept / 2);
}

}  // namespace

std::string FitPortTroubleToRow(const std::string& text, int width) {
  const size_t w = static_cast<size_t>(width);
  if (text.size() <= w) return text;
  // The parts after "; " (the ports found, a remedy) go from the last while the rest is too long,
  // each kept when a shortened device name lets it fit.
  std::string kept = text;
  for (;;) {
    if (kept.size() <= w) return kept;
    const std::string elided = ElideLongestWord(kept, w);
    if (!elided.empty()) return elided;
    const size_t last = kept.rfind("; ");
    if (last == std::string::npos) break;
    kept.resize(last);
  }
  return kept.substr(0, w);
}

void ShowPortTrouble(const std::string& text) { gTrouble.Show(text); }

void KeepPortTroubleUntilKey() { gTrouble.WatchKeys(); }

void TakePortTroubleOff() { gTrouble.TakeOff(); }

const std::string& ShownPortTrouble() { return gTrouble.Shown(); }
