// The port's trouble on the screen: why the port is silent when the host knows (no such device,
// no permission, in use, unplugged), or how the line behaves (an adapter that echoes). It takes
// the bottom row, or the two bottom rows when it is longer than one, at start-up as later, while
// the link's error notice stands and after it, until the next transfer or the next key (or mouse
// button). After the notice it stays on top: what the program draws on its rows meanwhile (the
// overview's frame drawn again) goes under it, and shows when the rows are given back.
#pragma once

#include <string>

// Shows text (a port problem) on the bottom rows; a trouble still shown is taken off first.
void ShowPortTrouble(const std::string& text);
// The notice is gone: the next key or mouse button takes the trouble off (before the program
// sees it).
void KeepPortTroubleUntilKey();
// Gives the bottom rows back; nothing when no trouble is shown.
void TakePortTroubleOff();
// The text shown now (as it stands on the rows), or empty.
const std::string& ShownPortTrouble();

// The rows a text takes: one row of width, or two broken between words, never a row starting
// with a closing punctuation mark (a word is cut only when it is longer than a row). second is
// empty for one row. A text too long for two rows is shortened: the parts after "; " (the ports
// found, a remedy) go from the last, each kept when the middle of the longest word (a long
// device name) left out as "..." lets it fit; what still does not fit is cut after two rows.
struct PortTroubleRows {
  std::string first, second;
};
PortTroubleRows SplitPortTrouble(const std::string& text, int width);
