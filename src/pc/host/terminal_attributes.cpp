#include "pc/host/terminal_attributes.h"

namespace pc {
namespace {

// Luma (0.299 R + 0.587 G + 0.114 B) of the 16 CGA colours.
constexpr int kLuma[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                           85, 104, 185, 204, 127, 146, 236, 255};

bool IsDarkColour(int cga) { return cga >= 2 && cga <= 6; }

}  // namespace

PlainLook CgaToPlainLook(int fg, int bg) {
  fg &= 15;
  bg &= 15;
  const bool reverse = kLuma[bg] > kLuma[fg];
  return {reverse, IsDarkColour(reverse ? fg : bg)};
}

}  // namespace pc
