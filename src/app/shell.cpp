#include "app/shell.h"

#include "app/menu_table.h"
#include "app/startup.h"
#include "pc/safe_point.h"
#include "program_menus/menu_titles.h"
#include "tui/datetime/waits.h"
#include "tui/entry/cursor_shape.h"
#include "tui/menus/ask_box.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

const char MAKER_NOTICE[] = "(C) 2026 KVT Service ";
static_assert(sizeof MAKER_NOTICE - 1 == 21);

void RunShell() {
  ShowPointerIfHidden();
  DrawTitleBar();
  for (;;) {
    int lastResult = 0;
    MenuBar("", 0, 1, BarColors.fg, BarColors.bg, BarSelectColors.fg, BarSelectColors.bg, MenuTable,
            MENU_TITLES, 0, 1, TitleHelp, &lastResult);
  }
}

void ShowAbout() {
  Window* w = OpenWindow(4, 15, 16, 65, FRAME_DOUBLE, WindowColors.fg, WindowColors.bg,
                         WindowColors.fg, WindowColors.bg);
  if (w) {
    struct Line {
      int row, col;
      const char* text;
    } const lines[] = {
        {0, 17, "KVT PC INTERFACE"},
        {1, 17, "- Version 1.52 -"},
        {2, 11, "for KVT500 1.2X-1.5X firmware"},
        {3, 14, MAKER_NOTICE},
        {10, 2, "          -HIT ANY KEY TO CONTINUE-"},
    };
    for (const Line& l : lines) {
      WindowGoto(w, l.row, l.col);
      WindowPrint(w, l.text, WindowColors.fg, WindowColors.bg);
    }
    WaitForOrKey(0, 1, 0, 0);
    CloseWindow(w);
  }
  FlushKeys();
  ReopenMenu(MENU_FILE);
}

void ExitProgram() {
  pc::Delay(400);
  FlushKeys();
  QueueKeys("\t");
  const char* const lines[] = {"       EXITING PROGRAM", " UNSAVED DATA WILL BE LOST !"};
  const int answer = AskBox(OkCancel, 4, 24, FRAME_SINGLE, AlertColors.fg, AlertColors.bg,
                            AlertButtonColors.fg, AlertButtonColors.bg, lines, 2);
  HideCursor();
  pc::Delay(200);
  if (answer != 0) return;
  ShutDown();
}
