#include "files/file_questions.h"

#include <string>

#include "pc/dos_files.h"
#include "pc/safe_point.h"
#include "pc/whole_file.h"
#include "tui/menus/ask_box.h"
#include "tui/screen/color_scheme.h"

namespace {

constexpr uint32_t kCommandPauseMs = 200;

int AskFileQuestion(const char* const* lines, int count) {
  return AskBox(YesNo, 4, 24, FRAME_SINGLE, ScreenColors.fg, ScreenColors.bg, BarColors.fg,
                BarColors.bg, lines, count);
}

}  // namespace

int AskOverwrite() {
  pc::Delay(kCommandPauseMs);
  const char* const lines[] = {"  FILE EXISTS, OVERWRITE ?", " ", " change file name to prevent",
                               "  overwriting existing file"};
  return AskFileQuestion(lines, 4);
}

int AskDiskError() {
  const char* const lines[] = {"    DISK ERROR, CONTINUE ?"};
  return AskFileQuestion(lines, 1);
}

int SaveWholeFile(const char* path, const void* bytes, size_t size) {
  const std::string name = path;  // path may be the buffer that every BuildPath fills
  if (pc::FileExists(name.c_str()) && AskOverwrite() != 0) return 0;
  while (pc::WriteWholeFile(name.c_str(), bytes, size) != pc::DOS_OK) {
    if (AskDiskError() != 0) return 0;
  }
  return 1;
}
