// The lines of kvt's session log that belong to a visit. The log has one line per operation:
// "2027-01-02T13:40:50Z<TAB>node 1<TAB>Get Setup<TAB>OK" (the time in UTC).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SessionLogLine {
  std::string time;  // as the log has it: "2027-01-02T13:40:50Z"
  std::string node, operation, result;
};

struct VisitLogLines {
  std::vector<SessionLogLine> lines;  // in the log's order
  int unreadable = 0;                 // lines in no form of the log's, left out
};

// Seconds since 1970-01-01T00:00:00Z of "YYYY-MM-DDTHH:MM:SSZ"; false for another text.
bool ParseUtcStamp(std::string_view text, int64_t* seconds);
// The text of seconds since the epoch in that form.
std::string UtcStampText(int64_t seconds);

// The lines of log stamped at or after start (seconds since the epoch, UTC). A line of another
// form is counted in unreadable, an empty line (the last '\n's) is not.
VisitLogLines SessionLinesSince(std::string_view log, int64_t start);
