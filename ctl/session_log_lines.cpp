#include "ctl/session_log_lines.h"

#include <cstdio>

#include "calendar/calendar.h"

namespace {

// The digits of text[at … at + count) as a number; false when one is no digit.
bool Digits(std::string_view text, size_t at, size_t count, int* value) {
  *value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t at; (at = line.find(separator, from)) != std::string_view::npos; from = at + 1) {
    parts.push_back(line.substr(from, at - from));
  }
  parts.push_back(line.substr(from));
  return parts;
}

}  // namespace

bool ParseUtcStamp(std::string_view text, int64_t* seconds) {
  // 0123456789012345678 9
  // YYYY-MM-DDTHH:MM:SS Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  int year, month, day, hour, minute, second;
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
      !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) ||
      !Digits(text, 17, 2, &second)) {
    return false;
  }
  if (!pc::IsValidDate(year, month, day) || hour > 23 || minute > 59 || second > 60) return false;
  *seconds = pc::DaysSinceEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

std::string UtcStampText(int64_t seconds) {
  int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  int year, month, day;
  pc::DateOfDay(days, &year, &month, &day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return text;
}

VisitLogLines SessionLinesSince(std::string_view log, int64_t start) {
  VisitLogLines visit;
  for (std::string_view line : Split(log, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::vector<std::string_view> fields = Split(line, '\t');
    int64_t at = 0;
    if (fields.size() != 4 || !ParseUtcStamp(fields[0], &at)) {
      ++visit.unreadable;
      continue;
    }
    if (at < start) continue;
    visit.lines.push_back({std::string(fields[0]), std::string(fields[1]),
                           std::string(fields[2]), std::string(fields[3])});
  }
  return visit;
}
