#include "program_menus/menu_titles.h"

#include <cctype>

#include "tui/screen/menu_parts.h"
#include "tui/screen/text_output.h"

void ReopenMenu(MenuTitle title) {
  const char key[] = {static_cast<char>(std::tolower(HotLetter(MENU_TITLE_TEXTS[title]))), '\0'};
  QueueKeys(key);
}
