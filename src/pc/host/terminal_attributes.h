// How a CGA colour pair is shown on a terminal without colours: with the video attributes it has
// (reverse video, bold), so that a pair and its swap, and a bar on a colour and one on blue or
// black, still look different.
#pragma once

namespace pc {

struct PlainLook {
  bool reverse;
  bool bold;
};

// fg and bg are CGA colour numbers 0 to 15. Reverse video where the background is the lighter of
// the two; bold where the darker one is a colour (green, cyan, red, magenta, brown) rather than
// black, blue or grey, which is how a selection or an alarm stands out from the screen around it.
PlainLook CgaToPlainLook(int fg, int bg);

}  // namespace pc
