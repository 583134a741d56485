#include "tui/screen/color_scheme.h"

#include "tui/screen/interrupt_call.h"
#include "tui/screen/video.h"

ColorPair AlertColors;
ColorPair AlertButtonColors;
ColorPair TitleColors;
ColorPair BarColors;
ColorPair BarSelectColors;
ColorPair WindowColors;
ColorPair ScreenColors;
ColorPair FieldColors;
ColorPair HelpColors;

void SelectColorScheme(int monochromeSwitch) {
  InterruptRegs r;
  r.ah = 0x0F;  // current video state
  CallInterrupt(0x10, &r, &r);
  if (r.al == VIDEO_MODE_COLOR_TEXT && !monochromeSwitch) {
    AlertColors = {CGA_YELLOW, CGA_RED};
    AlertButtonColors = {CGA_YELLOW, CGA_RED};
    TitleColors = {CGA_YELLOW, CGA_BLACK};
    BarColors = {CGA_LIGHT_CYAN, CGA_BLUE};
    BarSelectColors = {CGA_YELLOW, CGA_MAGENTA};
    WindowColors = {CGA_YELLOW, CGA_MAGENTA};
    ScreenColors = {CGA_YELLOW, CGA_BLUE};
    FieldColors = {CGA_YELLOW, CGA_BLACK};
    HelpColors = {CGA_BLACK, CGA_LIGHT_CYAN};
  } else {
    AlertColors = {CGA_BLACK, CGA_LIGHT_GREY};
    AlertButtonColors = {CGA_BLACK, CGA_LIGHT_GREY};
    TitleColors = {CGA_LIGHT_GREY, CGA_BLACK};
    BarColors = {CGA_LIGHT_GREY, CGA_BLACK};
    BarSelectColors = {CGA_BLACK, CGA_LIGHT_GREY};
    WindowColors = {CGA_BLACK, CGA_LIGHT_GREY};
    ScreenColors = {CGA_BLACK, CGA_LIGHT_GREY};
    FieldColors = {CGA_BLACK, CGA_LIGHT_GREY};
    HelpColors = {CGA_BLACK, CGA_LIGHT_GREY};
  }
}
