#include "app/port_trouble.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/safe_point.h"
#include "pc/word_wrap.h"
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

  // What the program drew over the trouble since the last look (the overview's frame drawn
  // again, a live read) goes under it: the trouble stays whole, and those cells show when it goes.
  void KeepOnTop() {
    uint8_t now[2 * kRowBytes];
    SaveRect(top_, 0, LastRow, LastColumn, now);
    const int bytes = (LastRow - top_ + 1) * kRowBytes;
    bool drawnOver = false;
    for (int at = 0; at < bytes; at += 2) {
      if (std::memcmp(now + at, drawn_ + at, 2) == 0) continue;
      std::memcpy(before_ + at, now + at, 2);
      std::memcpy(now + at, drawn_ + at, 2);
      drawnOver = true;
    }
    if (drawnOver) RestoreRect(top_, 0, LastRow, LastColumn, now);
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
    if (pc::KeyInRing() || pressed) {
      TakeOff();
    } else {
      KeepOnTop();
    }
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

namespace {

// The text with cut characters of the middle of its longest word left out as "..." (the start
// and the end of a device name tell most), or empty when that word is too short for it.
std::string ElideLongestWord(const std::string& text, size_t cut) {
  size_t start = 0, length = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end - at > length) {
      start = at;
      length = end - at;
    }
    at = end + 1;
  }
  constexpr size_t kKeptEachSide = 8;  // at least this much of the word on each side
  if (length < cut + 2 * kKeptEachSide) return {};
  const size_t kept = length - cut;
  const size_t head = kept - kept / 2;
  return text.substr(0, start + head) + "..." + text.substr(start + length - kept / 2);
}

PortTroubleRows AsRows(const std::vector<std::string>& rows) {
  return {rows[0], rows.size() > 1 ? rows[1] : std::string()};
}

}  // namespace

PortTroubleRows SplitPortTrouble(const std::string& text, int width) {
  const size_t w = static_cast<size_t>(width);
  std::vector<std::string> rows = pc::WrapWords(text, w);
  if (rows.size() <= 2) return AsRows(rows);
  // Too long for two rows: the parts after "; " (the ports found, a remedy) go from the last
  // while the rest is too long, each kept when a shortened device name lets it fit.
  std::string kept = text;
  for (;;) {
    for (size_t cut = 1;; ++cut) {
      const std::string elided = ElideLongestWord(kept, cut);
      if (elided.empty()) break;
      rows = pc::WrapWords(elided, w);
      if (rows.size() <= 2) return AsRows(rows);
    }
    const size_t last = kept.rfind("; ");
    if (last == std::string::npos) break;
    kept.resize(last);
    rows = pc::WrapWords(kept, w);
    if (rows.size() <= 2) return AsRows(rows);
  }
  return AsRows(pc::WrapWords(kept, w));  // the first two rows of what is left
}

void ShowPortTrouble(const std::string& text) { gTrouble.Show(text); }

void KeepPortTroubleUntilKey() { gTrouble.WatchKeys(); }

void TakePortTroubleOff() { gTrouble.TakeOff(); }

const std::string& ShownPortTrouble() { return gTrouble.Shown(); }
