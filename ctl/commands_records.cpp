// The records of service: a visit's report, a fleet's setups checked against a template.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/file_io.h"
#include "ctl/output.h"
#include "ctl/session.h"
#include "ctl/session_log_lines.h"
#include "ctl/setup_audit.h"
#include "ctl/setup_file_io.h"
#include "ctl/setup_report.h"
#include "ctl/visit_report.h"
#include "link/block_transfers.h"
#include "link/setup_steps.h"
#include "model/device_image.h"
#include "model/one_line_text.h"

namespace {

// The largest session log read (a log of years of visits is far smaller).
constexpr size_t kSessionLogLimit = 256u << 20;
// The largest template read.
constexpr size_t kTemplateLimit = 1u << 20;

// A file's modification time in seconds since the epoch; false (with the reason on standard
// error) when it cannot be told.
bool ModificationTime(const std::string& path, int64_t* seconds) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    std::perror(("kvtctl: " + OneLineText(path)).c_str());
    return false;
  }
  *seconds = st.st_mtim.tv_sec;
  return true;
}

std::string LocalTimeText(std::time_t now) {
  struct tm local {};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

// The as-left setup from the monitor: the six blocks of a setup file, the alarm log, and the
// trend log of each configured zone.
int ReadAsLeft(const CtlOptions& options, VisitRecord* record) {
  if (int code = OpenSession(options)) return code;
  if (RunSteps(SetupFileSteps()) != LINK_OK) return EXIT_LINK;
  if (Request(OP_READ_ALARM_LOG, ReadAlarmLog) != LINK_OK) return EXIT_LINK;
  for (int zone = 0; zone < ConfiguredZones(DeviceImage.system); ++zone) {
    const auto readTrend = [zone](LinkSession& link) { return ReadTrendLog(link, zone); };
    if (Request(OP_READ_TREND_LOG, readTrend) != LINK_OK) return EXIT_LINK;
    record->trends.push_back(DeviceImage.trendLog);
  }
  record->asLeft = DeviceImage;
  record->fromMonitor = true;
  record->node = options.node;
  record->asLeftSource = "read from node " + std::to_string(options.node) + " on " + options.port;
  return EXIT_DONE;
}

// Text on standard output for "-", else the file written whole.
int WriteOutput(const std::string& path, const std::string& text, bool replace) {
  if (path == "-") return PrintOutput(text);
  return WriteWholeFile(path, text.data(), text.size(), replace);
}

}  // namespace

int RunReport(const CtlOptions& options) {
  const std::time_t now = std::time(nullptr);
  // Nothing is read before the files are known to be writable.
  for (const std::string& path : {options.outputPath, options.csvPath}) {
    if (path.empty() || path == "-") continue;
    if (int code = CheckFileMayBeWritten(path, options.force)) return code;
  }
  VisitRecord record;
  record.reportTime = LocalTimeText(now);
  record.technician = options.technician;
  record.note = options.note;
  // The visit starts when the setup was found, else at the start of the day.
  int64_t visitStart = now - now % 86400;
  if (!options.asFoundPath.empty()) {
    record.asFound = InitialDeviceImage();
    if (int code = ReadSetupFile(options.asFoundPath, &record.asFound)) return code;
    if (!ModificationTime(options.asFoundPath, &visitStart)) return EXIT_FILE;
    record.hasAsFound = true;
    record.asFoundSource = options.asFoundPath + ", saved " + UtcStampText(visitStart);
  }
  std::string sessionLog;
  if (!options.sessionLogPath.empty()) {
    if (int code = ReadWholeFile(options.sessionLogPath, kSessionLogLimit, &sessionLog)) {
      return code;
    }
    if (sessionLog.size() > kSessionLogLimit) {
      std::fprintf(stderr, "kvtctl: %s: more than %zu bytes: no session log\n",
                   OneLineText(options.sessionLogPath).c_str(), kSessionLogLimit);
      return EXIT_FILE;
    }
    record.hasSessionLog = true;
    record.sessionLogSource =
        options.sessionLogPath + ", the lines from " + UtcStampText(visitStart) + " on";
    record.sessionLines = SessionLinesSince(sessionLog, visitStart);
  }
  if (options.asLeftPath.empty()) {
    if (int code = ReadAsLeft(options, &record)) return code;
  } else {
    record.asLeft = InitialDeviceImage();
    if (int code = ReadSetupFile(options.asLeftPath, &record.asLeft)) return code;
    record.node = record.asLeft.system.nodeAddress();
    record.asLeftSource = options.asLeftPath;
  }
  const std::string html = VisitReportHtml(record);
  if (int code = WriteWholeFile(options.outputPath, html.data(), html.size(), options.force)) {
    return code;
  }
  if (options.csvPath.empty()) return EXIT_DONE;
  const std::vector<FieldDifference> differences =
      record.hasAsFound ? SetupDifferences(record.asFound, record.asLeft, DiffScope::Setup)
                        : std::vector<FieldDifference>{};
  return WriteOutput(options.csvPath, DifferencesCsv(differences), options.force);
}

int RunAudit(const CtlOptions& options) {
  std::string text;
  if (int code = ReadWholeFile(options.templatePath, kTemplateLimit, &text)) return code;
  AuditTemplate rules;
  std::string error;
  if (text.size() > kTemplateLimit) error = "0: more than 1 MiB: no template";
  if (!error.empty() || !ParseAuditTemplate(text, &rules, &error)) {
    std::fprintf(stderr, "kvtctl: %s:%s\n", OneLineText(options.templatePath).c_str(),
                 OneLineText(error).c_str());
    return EXIT_FILE;
  }
  if (!options.csvPath.empty() && options.csvPath != "-") {
    if (int code = CheckFileMayBeWritten(options.csvPath, true)) return code;
  }
  std::vector<FileViolation> violations;
  bool unreadable = false;
  for (const std::string& path : options.operands) {
    DeviceBlocks setup = InitialDeviceImage();
    if (ReadSetupFile(path, &setup) != EXIT_DONE) {
      unreadable = true;  // told; the other files are checked all the same
      continue;
    }
    for (Violation& v : AuditSetup(rules, setup)) violations.push_back({path, std::move(v)});
  }
  int code = EXIT_DONE;
  if (options.json) {
    code = PrintOutput(ViolationsJson(violations, static_cast<int>(options.operands.size())));
  } else if (options.csvPath != "-") {
    std::vector<FileViolation> shown = violations;
    for (FileViolation& v : shown) v.file = OneLineText(v.file);
    code = PrintOutput(ViolationsText(shown));
  }
  if (code == EXIT_DONE && !options.csvPath.empty()) {
    code = WriteOutput(options.csvPath, ViolationsCsv(violations), true);
  }
  if (code != EXIT_DONE || unreadable) return EXIT_FILE;
  return violations.empty() ? EXIT_DONE : EXIT_DIFFERENCES;
}
