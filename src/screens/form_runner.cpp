#include "screens/form_runner.h"

#include <cstdint>

#include "pc/safe_point.h"
#include "screens/field_helpers.h"
#include "tui/entry/pick_list.h"
#include "tui/screen/mouse.h"

namespace {

constexpr uint32_t kPauseMs = 200;  // after each pick, before the list opens again

void DrawWithPointerHidden(const EditForm& form) {
  HidePointerIfShown();
  form.drawValues();
  ShowPointerIfHidden();
}

}  // namespace

int RunEditForm(const EditForm& form) {
  int chosen = 0;
  int item = PICKLIST_CANCEL;
  do {
    if (form.inWindow) DrawWithPointerHidden(form);
    WindowShadowsOff();
    item = PickList(form.row, form.col, form.labels, form.count, form.fg, form.bg, FRAME_NONE, "",
                    0, nullptr);
    if (form.inWindow) WindowShadowsOn();
    if (item >= 0 && item < form.count) {
      chosen = 1;
      form.editItem(item);
      if (!form.inWindow) form.drawValues();
      ShowPointerIfHidden();
    }
    if (form.inWindow) WindowShadowsOff();
    pc::Delay(kPauseMs);
  } while (item != PICKLIST_CANCEL);
  WindowShadowsOn();
  return chosen;
}
