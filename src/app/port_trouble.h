// The port's trouble on the screen: why the port is silent when the host knows (no such device,
// no permission, in use, unplugged), or how the line behaves (an adapter that echoes). While the
// link's error notice stands it takes the bottom row, or the two bottom rows when it is longer
// than one; after the notice it keeps the bottom row alone (row 23 belongs to the overview),
// shortened to fit, until the next transfer or the next key (or mouse button). The rows then get
// back what they showed, wherever the program has not drawn over the text meanwhile.
#pragma once

#include <string>

// Shows text (a port problem) on the bottom rows; a trouble still shown is taken off first.
void ShowPortTrouble(const std::string& text);
// The notice is gone: the trouble keeps the bottom row alone, and the next key or mouse button
// takes it off (before the program sees it).
void KeepPortTroubleUntilKey();
// Gives the bottom rows back; nothing when no trouble is shown.
void TakePortTroubleOff();
// The text shown now (as it stands on the rows), or empty.
const std::string& ShownPortTrouble();

// The rows a text takes: one row of width, or two broken between words (within a word only
// when that is the only way for the text to fit). second is empty for one row.
struct PortTroubleRows {
  std::string first, second;
};
PortTroubleRows SplitPortTrouble(const std::string& text, int width);

// The text shortened to width for one row: without the remedy after "; " first, then with the
// middle of its longest word (a long device name) left out as "...", and cut as a last resort.
std::string FitPortTroubleToRow(const std::string& text, int width);
