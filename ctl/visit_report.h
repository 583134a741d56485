// The record of a technician's visit to a monitor: the setup as found and as left with every
// changed field marked, the readings, the trend charts, the fault and alarm logs and the visit's
// lines of the session log, as one self-contained HTML page for the screen and for A4 paper (its
// style inline, the charts inline SVG, no script, no other file), and the changes as CSV.
#pragma once

#include <string>
#include <vector>

#include "ctl/session_log_lines.h"
#include "ctl/setup_diff.h"
#include "model/device_image.h"

struct VisitRecord {
  std::string reportTime;  // when the report was made: "2027-01-02 14:05 +0100"
  std::string technician, note;  // as the user gave them (any bytes; escaped)
  int node = 1;                  // the node address the as-left setup is of

  bool hasAsFound = false;
  DeviceBlocks asFound;
  std::string asFoundSource;  // "arrival.cfg, saved 2027-01-02T13:40:50Z"

  DeviceBlocks asLeft;
  std::string asLeftSource;  // "read from node 1 on /dev/ttyUSB0" or the file's name
  // Read from the monitor: its alarm log and the trend log of each configured zone (zone 1
  // first) are in the record; a setup file has neither.
  bool fromMonitor = false;
  std::vector<TrendLog> trends;

  bool hasSessionLog = false;
  std::string sessionLogSource;  // "kvt.log, from 2027-01-02T13:40:50Z"
  VisitLogLines sessionLines;
};

// The zones the report shows: those configured as found or as left, at most 16.
int ReportedZones(const VisitRecord& record);

// The page, UTF-8. A field that differs between as found and as left (the setup's fields, as
// SetupDifferences compares them) stands as "before → after" in a cell of the class "changed";
// the list of the changes comes first.
std::string VisitReportHtml(const VisitRecord& record);

// A header line "where,name,label,before,after,unit", then one record per difference.
std::string DifferencesCsv(const std::vector<FieldDifference>& differences);
