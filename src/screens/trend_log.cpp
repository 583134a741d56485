#include "screens/trend_log.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/current_path.h"
#include "files/file_name_prompt.h"
#include "files/file_questions.h"
#include "files/session_log.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/digit_stamp.h"
#include "pc/cp437.h"
#include "screens/edit_zones.h"
#include "screens/session_records.h"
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

}  // namespace

void BuildTrendLines(const TrendLog& log) { FormatTrendLines(log, TrendLines); }

void GetTrendCommand() {
  const int zone = ChooseZone();
  if (zone < 0) return;
  const LinkResult result = ReadTrendLog(zone);
  LogLinkOperation("Get Trend data zone " + std::to_string(zone + 1), result);
  if (result != LINK_OK) return;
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
  char image[TREND_FILE_SIZE];
  TrendFileImage(TrendLines, image);
  const std::string path = BuildPath(baseName, ".txt");
  const int saved = SaveWholeFile(path.c_str(), image, sizeof image);
  LogSessionOperation(LinkNode(), "Save Trend data " + pc::Cp437ToUtf8(path),
                      saved ? "OK" : "NOT SAVED");
  return saved;
}
