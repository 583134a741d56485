#include "tui/screen/menu_parts.h"

int ActiveMenus = 0;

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
