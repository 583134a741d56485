// What the monitor has recorded and measures: a zone's trend log, the fault and alarm logs, the
// sensor readings.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/file_io.h"
#include "ctl/log_report.h"
#include "ctl/output.h"
#include "ctl/session.h"
#include "ctl/trend_chart_text.h"
#include "ctl/trend_svg.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/trend_lines.h"

namespace {

// The text chart's width: the terminal's on standard output, else $COLUMNS when it is a number
// above 0 (bash sets it but does not export it), else 80.
int ChartWidth() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  char* end = nullptr;
  const long width = columns ? std::strtol(columns, &end, 10) : 0;
  return columns && *columns && *end == '\0' && width > 0 && width <= 10000
             ? static_cast<int>(width)
             : 80;
}

}  // namespace

int RunTrend(const CtlOptions& options) {
  const int zone = options.zone - 1;
  const std::string file = options.operands.size() > 1 ? options.operands[1] : std::string();
  // "-": the picture on standard output.
  const bool svgOut = options.svgPath == "-";
  for (const std::string& path : {file, svgOut ? std::string() : options.svgPath}) {
    if (path.empty()) continue;
    if (int code = CheckFileMayBeWritten(path, options.force)) return code;
  }
  if (int code = OpenSession(options)) return code;
  // A chart needs the zone's alarm levels: the zones first, as kvt has them before its trend.
  const bool chart = options.chart || !options.svgPath.empty();
  if (chart && Request(OP_READ_ZONES, ReadZones) != LINK_OK) return EXIT_LINK;
  const auto readTrend = [zone](LinkSession& link) { return ReadTrendLog(link, zone); };
  if (Request(OP_READ_TREND_LOG, readTrend) != LINK_OK) return EXIT_LINK;
  const TrendLog& log = DeviceImage.trendLog;
  TrendLineTexts lines;
  FormatTrendLines(log, lines);
  if (!file.empty()) {
    char image[TREND_FILE_SIZE];
    TrendFileImage(lines, image);
    if (int code = WriteWholeFile(file, image, sizeof image, options.force)) return code;
  }
  if (!options.svgPath.empty()) {
    const std::string svg = TrendChartSvg(log, DeviceImage.zones[zone], zone);
    if (svgOut) return PrintOutput(svg);
    if (int code = WriteWholeFile(options.svgPath, svg.data(), svg.size(), options.force)) {
      return code;
    }
  }
  if (options.json) return PrintOutput(TrendJson(log, zone));
  if (options.chart) {
    return PrintOutput(TrendChartText(log, DeviceImage.zones[zone], zone, ChartWidth()));
  }
  if (!file.empty() || !options.svgPath.empty()) return EXIT_DONE;
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return PrintOutput(text);
}

int RunLogs(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  // Both logs must arrive before anything is printed; if the second read fails, the first log
  // isn't shown either.
  if (Request(OP_READ_FAULT_LOG, ReadFaultLog) != LINK_OK) return EXIT_LINK;
  if (Request(OP_READ_ALARM_LOG, ReadAlarmLog) != LINK_OK) return EXIT_LINK;
  const FaultLog& faults = DeviceImage.faultLog;
  const AlarmLog& alarms = DeviceImage.alarmLog;
  return PrintOutput(options.json ? LogsJson(faults, alarms) : LogsText(faults, alarms));
}

int RunSensors(const CtlOptions& options) {
  if (int code = OpenSession(options)) return code;
  if (Request(OP_READ_SENSOR_DATA, ReadSensorData) != LINK_OK) return EXIT_LINK;
  // A reference into the shared image, which the read above has just filled.
  const SensorData& sensors = DeviceImage.sensors;
  return PrintOutput(options.json ? SensorsJson(sensors) : SensorsText(sensors));
}
