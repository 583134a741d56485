#include "pc/host/terminal_cursor.h"

#include <cstring>
#include <string_view>

namespace pc {
namespace {

// Steady shapes: a blinking one would fight the blink mode curses sets with the cursor.
constexpr int kSteadyBlock = 2, kSteadyUnderline = 4;

std::string Decscusr(int style) { return "\033[" + std::to_string(style) + " q"; }

// The TERM names of terminals that take DECSCUSR whatever their entry says.
bool KnownToTakeStyles(std::string_view term) {
  static const char* const kFamilies[] = {
      "xterm",     "tmux",    "vte", "gnome",        "konsole", "foot",       "kitty",
      "alacritty", "wezterm", "st-", "rxvt-unicode", "contour", "ms-terminal"};
  for (const char* family : kFamilies) {
    if (term.substr(0, std::strlen(family)) == family) return true;
  }
  return term == "st";
}

// Ss with its one parameter put in: the terminal's own spelling, "%p1%d" as the number.
std::string WithStyle(std::string_view setStyle, int style) {
  std::string out(setStyle);
  const size_t at = out.find("%p1%d");
  if (at == std::string::npos) return {};
  out.replace(at, 5, std::to_string(style));
  return out.find('%') == std::string::npos ? out : std::string();
}

}  // namespace

CursorStyles ChooseCursorStyles(const char* term, const char* setStyle, const char* resetStyle,
                                const char* tmux, const char* vteVersion, const char* wtSession) {
  CursorStyles styles;
  const std::string_view name = term ? term : "";
  if (setStyle && *setStyle) {
    styles.block = WithStyle(setStyle, kSteadyBlock);
    styles.underline = WithStyle(setStyle, kSteadyUnderline);
  }
  if (styles.block.empty() || styles.underline.empty()) {
    styles = {};
    const bool known = KnownToTakeStyles(name) || (name.substr(0, 6) == "screen" && tmux) ||
                       (vteVersion && *vteVersion) || (wtSession && *wtSession);
    if (!known) return {};
    styles.block = Decscusr(kSteadyBlock);
    styles.underline = Decscusr(kSteadyUnderline);
  }
  // DECSCUSR 0 is the terminal's own (configured) style; many entries' Se name a fixed one.
  if (styles.block == Decscusr(kSteadyBlock)) {
    styles.reset = Decscusr(0);
  } else if (resetStyle && *resetStyle) {
    styles.reset = resetStyle;
  } else {
    return {};  // a style that cannot be given back is not set
  }
  return styles;
}

}  // namespace pc
