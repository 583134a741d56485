// The loop of the edit forms: the user picks a label from the form's list, its field is edited
// (or its table chosen from), and the form goes on until Escape. The system form lies on the
// overview itself; the zone and calibration forms lie in a window, whose pick list is shown
// without a shadow while its fields' lists and editors get one.
#pragma once

#include <functional>

struct EditForm {
  // The pick list of labels: top-left cell, the labels, their colours.
  int row = 0, col = 0;
  const char* const* labels = nullptr;
  int count = 0;
  int fg = 0, bg = 0;
  // true for a form in a window: the values are drawn before each pick (with the pointer
  // hidden) and shadows are on while a field is edited. false for the system form: the values
  // are drawn after each edit and shadows stay off throughout.
  bool inWindow = false;
  std::function<void()> drawValues;
  std::function<void(int item)> editItem;
};

// Runs form until the pick list is cancelled, waiting a moment after each pick; the shadows are
// on afterwards. 1 when a label was chosen (which counts as a change, even when its edit was
// cancelled), else 0.
int RunEditForm(const EditForm& form);
