#include "files/setup_files.h"

#include "files/file_name_prompt.h"

#include <cstring>

#include "files/current_path.h"
#include "files/directory_view.h"
#include "model/device_image.h"
#include "model/setup_file_layout.h"
#include "pc/dos_files.h"
#include "pc/safe_point.h"
#include "screens/status_overview.h"
#include "tui/entry/cursor_shape.h"
#include "tui/entry/field_editor.h"
#include "tui/menus/ask_box.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/mouse.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

namespace {

constexpr uint32_t kCommandPauseMs = 200;

int AskFileQuestion(const char* const* lines, int count) {
  return AskBox(YesNo, 4, 24, FRAME_SINGLE, ScreenColors.fg, ScreenColors.bg, BarColors.fg,
                BarColors.bg, lines, count);
}

// Creates the file and writes the six blocks: 0 when the whole file is under its name, else the
// DOS error (and nothing has replaced the old file).
int WriteSetupFile(const char* path) {
  pc::FileHandle handle = 0;
  if (int error = pc::CreateFile(path, &handle)) return error;
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    const BlockArea area = ImageBlockArea(DeviceImage, entry.readOperation);
    size_t written = 0;
    const int error = area.length == entry.length
                          ? pc::WriteBytes(handle, entry.length, area.data, &written)
                          : pc::DOS_GENERAL_FAILURE;
    if (error || written != entry.length) {
      pc::DiscardFile(handle);
      return error ? error : pc::DOS_GENERAL_FAILURE;
    }
  }
  return pc::CloseFile(handle);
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

int SaveSetupFile(const char* baseName) {
  char path[PATH_FULL_SIZE];
  std::strcpy(path, BuildPath(baseName, ".cfg"));
  if (pc::FileExists(path) && AskOverwrite() != 0) return 0;
  while (WriteSetupFile(path) != pc::DOS_OK) {
    if (AskDiskError() != 0) return 0;
  }
  return 1;
}

void SaveSetupCommand() {
  PromptForFileName(60, "Save current config as >", 25, SaveSetupFile);
  QueueKeys("f");
}

int LoadSetupFile(const char* fileName) {
  pc::FileHandle handle = 0;
  if (int error = pc::OpenFileRead(BuildPath(fileName, ""), &handle)) return error;
  int result = pc::DOS_OK;
  for (const SetupFileEntry& entry : SETUP_FILE_LAYOUT) {
    const BlockArea area = ImageBlockArea(DeviceImage, entry.readOperation);
    if (area.length != entry.length) break;
    size_t got = 0;
    result = pc::ReadBytes(handle, entry.length, area.data, &got);
    if (result != pc::DOS_OK || got < entry.length) break;
    MarkBlockKnown(entry.readOperation);
  }
  pc::CloseFile(handle);
  return result;
}

void OpenSetupCommand() {
  pc::Delay(kCommandPauseMs);
  char pattern[PATH_FULL_SIZE];
  std::strcpy(pattern, BuildPath("*", ".cfg"));
  char chosen[DIRECTORY_NAME_SIZE];
  if (DirectoryView(3, 30, pattern, chosen)) {
    LoadSetupFile(chosen);
    DrawSystemValues();
    DrawStatusValues();
    DrawZoneTable();
  }
  QueueKeys("f");
}
