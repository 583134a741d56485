#include "tui/screen/menu_parts.h"

int ActiveMenus = 0;

void ShowHelpLine(int row, int col, int fg, int bg, CellBuffer* buffer, const char* text) {
  SaveRect(row, 0, row, LastColumn, buffer);
  SetCursor(row, col);
  PutStringN(text, fg, bg, LastColumn + 1 - col);
}

void HelpLineSpot::Show(const HelpLine* help) {
  if (row >= 0 || !help || !help->text) return;
  if (help->row < 0 || help->row > LastRow || help->col < 0 || help->col > LastColumn) return;
  ShowHelpLine(help->row, help->col, help->fg, help->bg, saved, help->text);
  row = help->row;
}

void HelpLineSpot::TakeOff() {
  if (row < 0) return;
  RestoreRect(row, 0, row, LastColumn, saved);
  row = -1;
}

int HotLetter(const char* text) {
  if (!text || !text[0]) return 0;
  int i = 0;
  while (text[i] == ' ' && text[i + 1]) ++i;
  return HotLetterOfKey(static_cast<unsigned char>(text[i]));
}

int HotLetterOfKey(int key) { return key > 90 ? key - 32 : key; }

bool HotLettersDistinct(const int* letters, int count) {
  for (int i = 0; i < count; ++i) {
    if (letters[i] == 0) continue;  // an empty text has none
    for (int j = i + 1; j < count; ++j) {
      if (letters[i] == letters[j]) return false;
    }
  }
  return true;
}
