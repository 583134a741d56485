#include "files/setup_files.h"

#include <cstring>
#include <string>

#include "files/current_path.h"
#include "files/directory_view.h"
#include "files/file_name_prompt.h"
#include "files/file_questions.h"
#include "files/screen_redraw.h"
#include "files/session_log.h"
#include "model/device_image.h"
#include "model/setup_file_codec.h"
#include "model/setup_file_layout.h"
#include "pc/cp437.h"
#include "pc/dos_files.h"
#include "pc/safe_point.h"
#include "program_menus/menu_titles.h"

namespace {

constexpr uint32_t kCommandPauseMs = 200;

// The session log's line of a file command: the node of the image, the file's name on the disk.
void LogFileOperation(const char* command, const std::string& path, const char* result) {
  LogSessionOperation(DeviceImage.system.nodeAddress(),
                      std::string(command) + " " + pc::Cp437ToUtf8(path), result);
}

}  // namespace

int SaveSetupFile(const char* baseName) {
  uint8_t bytes[SETUP_FILE_SIZE];
  SetupFileFromImage(DeviceImage, bytes);
  const std::string path = BuildPath(baseName, ".cfg");
  const int saved = SaveWholeFile(path.c_str(), bytes, sizeof bytes);
  LogFileOperation("Save Setup", path, saved ? "OK" : "NOT SAVED");
  return saved;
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
    const std::string path = BuildPath(chosen, "");
    const int error = LoadSetupFile(chosen);
    LogFileOperation("Open Setup", path, error == pc::DOS_OK ? "OK" : "NOT READ");
    RedrawScreen();
  }
  ReopenMenu(MENU_FILE);
}
