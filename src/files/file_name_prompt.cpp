#include "files/file_name_prompt.h"

#include "tui/entry/cursor_shape.h"
#include "tui/entry/field_editor.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/speaker.h"
#include "tui/screen/window.h"

void PromptForFileName(int right, const char* prompt, int nameColumn, SaveFunction save) {
  HidePointerIfShown();
  Window* w = OpenWindow(3, 25, 5, right, FRAME_SINGLE, WindowColors.fg, WindowColors.bg,
                         WindowColors.fg, WindowColors.bg);
  if (w) {
    WindowGoto(w, 0, 0);
    WindowPrint(w, prompt, WindowColors.fg, WindowColors.bg);
    for (;;) {
      WindowGoto(w, 0, nameColumn);
      WindowPrint(w, "        ", FieldColors.fg, FieldColors.bg);
      WindowGoto(w, 0, nameColumn);
      ShowCursor();
      char name[FILE_NAME_LENGTH + 2];
      const int result =
          EditText(FILE_NAME_LENGTH, EXIT_ENTER, KEYCODE_ESCAPE, 1, ERASE_BOTH, name, 1);
      HideCursor();
      ShowPointerIfHidden();
      if (result != KEYCODE_ENTER || !name[0]) break;
      char baseName[FILE_NAME_LENGTH + 1];
      int length = 0;
      for (const char* c = name; *c && length < FILE_NAME_LENGTH; ++c) {
        if (*c != ' ') baseName[length++] = *c;
      }
      baseName[length] = '\0';
      if (length > 0) {
        save(baseName);
        break;
      }
      // Blanks only would name a hidden ".ext" file that no list shows: refused, and the
      // prompt asks again.
      ErrorBeep();
      HidePointerIfShown();
    }
    HidePointerIfShown();
    CloseWindow(w);
  }
  ShowPointerIfHidden();
}
