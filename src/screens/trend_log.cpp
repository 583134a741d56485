#include "screens/trend_log.h"

#include <cstdio>
#include <cstring>

#include "files/current_path.h"
#include "files/file_name_prompt.h"
#include "files/file_questions.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/digit_stamp.h"
#include "pc/dos_files.h"
#include "screens/edit_zones.h"
#include "screens/trend_chart.h"
#include "tui/entry/cursor_shape.h"
#include "tui/entry/field_editor.h"
#include "tui/entry/pick_list.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/window.h"

TrendLineTexts TrendLines;

namespace {

constexpr int kNameColumn = 22;  // of the prompt window's inside
constexpr int kListVisible = 20;

// Creates the file and writes the trend lines: 0 when the whole file is under its name, else the
// DOS error (and nothing has replaced the old file).
int WriteTrendFile(const char* path) {
  char image[TREND_FILE_SIZE];
  TrendFileImage(TrendLines, image);
  pc::FileHandle handle = 0;
  if (int error = pc::CreateFile(path, &handle)) return error;
  size_t written = 0;
  const int error = pc::WriteBytes(handle, sizeof image, image, &written);
  if (error || written != sizeof image) {
    pc::DiscardFile(handle);
    return error ? error : pc::DOS_GENERAL_FAILURE;
  }
  return pc::CloseFile(handle);
}

}  // namespace

void BuildTrendLines(const TrendLog& log) { FormatTrendLines(log, TrendLines); }

void GetTrendCommand() {
  const int zone = ChooseZone();
  if (zone < 0) return;
  if (ReadTrendLog(zone) != LINK_OK) return;
  BuildTrendLines(DeviceImage.trendLog);
  const char* items[TREND_SAMPLE_COUNT];
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) items[i] = TrendLines[i];
  char title[32];
  std::snprintf(title, sizeof title, "ZONE %02u TREND DATA", static_cast<unsigned>(zone + 1));
  int chartZone = zone;  // F2 in the list shows the chart of the log just read
  ScrollingPickListWithKeys(3, 25, items, TREND_SAMPLE_COUNT, kListVisible, WindowColors.fg,
                            WindowColors.bg, FRAME_SINGLE, title, 0, nullptr,
                            PickListKeys{TrendListKey, &chartZone});
  SaveTrendPrompt();
}

void SaveTrendPrompt() {
  PromptForFileName(57, "Save Trend data as >", kNameColumn, SaveTrendFile);
}

int SaveTrendFile(const char* baseName) {
  char path[PATH_FULL_SIZE];
  std::snprintf(path, sizeof path, "%s", BuildPath(baseName, ".txt"));
  if (pc::FileExists(path) && AskOverwrite() != 0) return 0;
  while (WriteTrendFile(path) != pc::DOS_OK) {
    if (AskDiskError() != 0) return 0;
  }
  return 1;
}
