// kvtctl's records of service under fuzzing: the visit's page and an audit template. The input's
// first 1870 bytes (cut or padded with zero bytes) are the setup as left, found as the built-in
// defaults, their first bytes also standing in for the alarm and trend logs; the rest is a text
// cut at its first zero byte: before it an audit template, after it the technician, the note and
// a session log all at once. The page must be UTF-8 with no control byte but its line ends, hold
// no element the texts could have opened (every <td> closed, no script), and a template must be
// refused with a line or give violations whose JSON parses; the changes' CSV holds no control
// byte but its record ends. The libFuzzer target runs inputs
// through RunVisitRecordsInput.
//
// Input layout: the setup file, then TEMPLATE [0 USER TEXT].
#pragma once

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/session_log_lines.h"
#include "ctl/setup_audit.h"
#include "ctl/visit_report.h"
#include "model/device_image.h"
#include "model/setup_file_codec.h"

namespace fuzz {

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Whether text is UTF-8 with no control byte but '\n'.
inline bool CleanUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\n') || lead == 0x7F) return false;
      ++i;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

inline std::string RunVisitRecordsInput(const uint8_t* bytes, size_t size) {
  uint8_t file[SETUP_FILE_SIZE] = {};
  if (size > 0) std::memcpy(file, bytes, std::min(size, SETUP_FILE_SIZE));
  const std::string rest = size > SETUP_FILE_SIZE
                               ? std::string(reinterpret_cast<const char*>(bytes) + SETUP_FILE_SIZE,
                                             size - SETUP_FILE_SIZE)
                               : std::string();
  const size_t zero = rest.find('\0');
  const std::string templateText = rest.substr(0, zero);
  const std::string userText = zero == std::string::npos ? std::string() : rest.substr(zero + 1);

  VisitRecord record;
  record.reportTime = "2027-01-02 14:05:00 +0000";
  record.technician = userText;
  record.note = userText;
  record.hasAsFound = true;
  record.asFound = InitialDeviceImage();
  record.asFoundSource = userText;
  record.asLeft = InitialDeviceImage();
  if (!SetupImageFromFile(file, sizeof file, &record.asLeft)) return "a whole file was refused";
  std::memcpy(record.asLeft.alarmLog.bytes, file, sizeof record.asLeft.alarmLog.bytes);
  std::memcpy(record.asLeft.trendLog.bytes, file, sizeof record.asLeft.trendLog.bytes);
  record.asLeftSource = userText;
  record.fromMonitor = file[0] % 2 == 0;
  if (record.fromMonitor) record.trends.assign(ZONE_COUNT, record.asLeft.trendLog);
  record.hasSessionLog = true;
  record.sessionLogSource = userText;
  record.sessionLines = SessionLinesSince(userText, 0);

  const std::string html = VisitReportHtml(record);
  if (!CleanUtf8(html)) return "the page is no clean UTF-8";
  if (html.find("<script") != std::string::npos) return "the page holds a script";
  if (CountOf(html, "<td") != CountOf(html, "</td>")) return "a cell is left open";
  // The CSV's records end in CRLF; its cells hold no control byte.
  std::string csv =
      DifferencesCsv(SetupDifferences(record.asFound, record.asLeft, DiffScope::Setup));
  for (size_t at; (at = csv.find("\r\n")) != std::string::npos;) csv.erase(at, 1);
  if (!CleanUtf8(csv)) return "the changes' CSV is no clean UTF-8";

  AuditTemplate rules;
  std::string error;
  if (!ParseAuditTemplate(templateText, &rules, &error)) {
    if (error.empty() || error[0] < '0' || error[0] > '9') return "a refusal without its line";
    return {};
  }
  std::vector<FileViolation> violations;
  for (Violation& v : AuditSetup(rules, record.asLeft)) violations.push_back({"a.cfg", v});
  if (!nlohmann::json::accept(ViolationsJson(violations, 1))) return "the violations' JSON";
  return {};
}

}  // namespace fuzz
