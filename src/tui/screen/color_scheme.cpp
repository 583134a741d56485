#include "tui/screen/color_scheme.h"

#include "tui/screen/interrupt_call.h"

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
  if (r.al == 3 && !monochromeSwitch) {
    AlertColors = {14, 4};
    AlertButtonColors = {14, 4};
    TitleColors = {14, 0};
    BarColors = {11, 1};
    BarSelectColors = {14, 5};
    WindowColors = {14, 5};
    ScreenColors = {14, 1};
    FieldColors = {14, 0};
    HelpColors = {0, 11};
  } else {
    AlertColors = {0, 7};
    AlertButtonColors = {0, 7};
    TitleColors = {7, 0};
    BarColors = {7, 0};
    BarSelectColors = {0, 7};
    WindowColors = {0, 7};
    ScreenColors = {0, 7};
    FieldColors = {0, 7};
    HelpColors = {0, 7};
  }
}
