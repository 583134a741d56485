#include "files/directory_view.h"

#include <algorithm>
#include <cstring>

#include "files/screen_redraw.h"
#include "pc/safe_point.h"
#include "program_menus/menu_titles.h"
#include "tui/entry/pick_list.h"
#include "tui/screen/allocation.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/mouse.h"
#include "tui/screen/speaker.h"
#include "tui/screen/window.h"

namespace {

constexpr uint32_t kNoFilesMs = 2000;
constexpr uint32_t kMemoryNoticeMs = 3000;
constexpr uint32_t kCommandPauseMs = 200;
constexpr size_t kTitleLength = 25;  // a longer pattern is shown by its last 24 characters

size_t DirectoryPartLength(const char* pattern) {
  const char* slash = std::strrchr(pattern, '/');
  return slash ? static_cast<size_t>(slash - pattern) + 1 : 0;
}

// A framed one-line notice in ScreenColors for a while, with its tone; with no window for it,
// only the tone.
void ShowNotice(int top, int left, int bottom, int right, const ColorPair& frame, const char* text,
                void (*tone)(), uint32_t ms) {
  HidePointerIfShown();
  Window* w = OpenWindow(top, left, bottom, right, FRAME_SINGLE, ScreenColors.fg, ScreenColors.bg,
                         frame.fg, frame.bg);
  if (w) {
    WindowGoto(w, 0, 0);
    WindowPrint(w, text, ScreenColors.fg, ScreenColors.bg);
  }
  tone();
  if (w) {
    pc::Delay(ms);
    CloseWindow(w);
  }
  ShowPointerIfHidden();
}

}  // namespace

void ScanDirectory(const char* pattern, int maxCount, int skip, char** table, char* store,
                   size_t storeSize, int* found) {
  *found = 0;
  const size_t directoryLength = DirectoryPartLength(pattern);
  size_t used = 0;
  pc::DirectorySearch search;
  for (int r = pc::FindFirst(pattern, 0, &search); r == pc::DOS_OK; r = pc::FindNext(&search)) {
    if (search.attribute == pc::ATTR_DIRECTORY || search.name[0] == '.') continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    const size_t nameLength = std::strlen(search.name);
    if (*found >= maxCount || used + directoryLength + nameLength + 1 > storeSize) break;
    char* entry = store + used;
    std::memcpy(entry, pattern, directoryLength);
    std::memcpy(entry + directoryLength, search.name, nameLength + 1);
    table[(*found)++] = entry;
    used += directoryLength + nameLength + 1;
  }
  pc::EndSearch(&search);
}

int DirectoryView(int top, int left, const char* pattern, char* chosenName) {
  char* store = static_cast<char*>(ToolkitAlloc(DIRECTORY_STORE_SIZE));
  if (!store) {
    InsufficientMemoryNotice();
    return 0;
  }
  char* table[DIRECTORY_MAX_NAMES];
  int count = 0;
  ScanDirectory(pattern, DIRECTORY_MAX_NAMES, 0, table, store, DIRECTORY_STORE_SIZE, &count);
  if (count == 0) {
    ShowNotice(top, left, top + 2, left + 17, AlertButtonColors, " No files found ", ClickTone,
               kNoFilesMs);
    ToolkitFree(store);
    RedrawScreen();
    return 0;
  }
  // The list shows the names alone.
  const size_t directoryLength = DirectoryPartLength(pattern);
  for (int i = 0; i < count; ++i) table[i] += directoryLength;
  ShowPointerIfHidden();

  const size_t patternLength = std::strlen(pattern);
  const char* title =
      patternLength <= kTitleLength ? pattern : pattern + patternLength - (kTitleLength - 1);
  const int visible = std::min(count, DIRECTORY_MAX_ROWS);
  const int chosen = ScrollingPickList(top, left, table, count, visible, WindowColors.fg,
                                       WindowColors.bg, FRAME_SINGLE, title, 0, nullptr);
  int result = 0;
  if (chosen >= 0 && chosen < count) {
    std::strncpy(chosenName, table[chosen], DIRECTORY_NAME_SIZE - 1);
    chosenName[DIRECTORY_NAME_SIZE - 1] = '\0';
    result = 1;
  }
  ToolkitFree(store);
  return result;
}

void DirectoryCommand() {
  char pattern[PATH_FULL_SIZE];
  std::strcpy(pattern, BuildPath("*.*", ""));
  pc::Delay(kCommandPauseMs);
  char chosen[DIRECTORY_NAME_SIZE];
  DirectoryView(3, 3, pattern, chosen);
  ReopenMenu(MENU_FILE);
}

void InsufficientMemoryNotice() {
  ShowNotice(4, 25, 6, 49, ScreenColors, " INSUFFICIENT MEMORY ! ", AlertTone, kMemoryNoticeMs);
}
