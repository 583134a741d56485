// The text cursor's shape on a terminal that takes cursor styles (DECSCUSR, ESC [ n SP q: xterm,
// VTE, tmux, kitty, foot, Windows Terminal …): a block for insert mode, an underline for
// overwrite mode, and the terminal's own style given back at the end.
#pragma once

#include <string>

namespace pc {

struct CursorStyles {
  std::string block, underline;  // empty: the terminal takes no styles
  std::string reset;             // back to the terminal's own style
  bool Supported() const { return !block.empty(); }
};

// From the terminal's entry (its Ss and Se strings, null when it has none) or, for an entry
// without them, from the terminals known to take the styles by their TERM (and TMUX, VTE_VERSION,
// WT_SESSION set in the environment, null when not).
CursorStyles ChooseCursorStyles(const char* term, const char* setStyle, const char* resetStyle,
                                const char* tmux, const char* vteVersion, const char* wtSession);

}  // namespace pc
