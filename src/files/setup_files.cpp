#include "files/setup_files.h"

#include <cstring>

#include "files/current_path.h"
#include "files/directory_view.h"
#include "files/file_name_prompt.h"
#include "files/file_questions.h"
#include "files/screen_redraw.h"
#include "model/device_image.h"
#include "model/setup_file_codec.h"
#include "model/setup_file_layout.h"
#include "pc/dos_files.h"
#include "pc/safe_point.h"
#include "program_menus/menu_titles.h"

namespace {

constexpr uint32_t kCommandPauseMs = 200;

}  // namespace

int SaveSetupFile(const char* baseName) {
  uint8_t bytes[SETUP_FILE_SIZE];
  SetupFileFromImage(DeviceImage, bytes);
  return SaveWholeFile(BuildPath(baseName, ".cfg"), bytes, sizeof bytes);
}

void SaveSetupCommand() {
  PromptForFileName(60, "Save current config as >", 25, SaveSetupFile);
  ReopenMenu(MENU_FILE);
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
    RedrawScreen();
  }
  ReopenMenu(MENU_FILE);
}
