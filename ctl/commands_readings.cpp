// What the monitor has recorded and measures: a zone's trend log, the fault and alarm logs, the
// sensor readings.
#include <string>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/file_io.h"
#include "ctl/output.h"
#include "ctl/session.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/trend_lines.h"

int RunTrend(const CtlOptions& options) {
  const int zone = options.zone - 1;
  const std::string file = options.operands.size() > 1 ? options.operands[1] : std::string();
  if (!file.empty()) {
    if (int code = CheckFileMayBeWritten(file, options.force)) return code;
  }
  if (int code = OpenSession(options)) return code;
  if (Request(OP_READ_TREND_LOG, [zone] { return ReadTrendLog(zone); }) != LINK_OK) {
    return EXIT_LINK;
  }
  TrendLineTexts lines;
  FormatTrendLines(DeviceImage.trendLog, lines);
  if (!file.empty()) {
    char image[TREND_FILE_SIZE];
    TrendFileImage(lines, image);
    if (int code = WriteWholeFile(file, image, sizeof image, options.force)) return code;
    return EXIT_DONE;
  }
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return PrintOutput(text);
}
