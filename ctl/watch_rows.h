// The rows of `kvtctl watch`: one per configured zone of a period's read, or one with the error
// of a read that failed, as CSV lines under their header or as JSON Lines. The columns, in order:
//   time       the period's time, UTC, ISO 8601 to the second ("2027-01-02T13:40:50Z")
//   port       the port as the command line names it
//   node       the node address asked
//   site       the system's location
//   zone       1-16
//   location   the zone's location
//   gas        the zone's refrigerant
//   ppm        the concentration last measured (empty, or null, when it is not a number)
//   alarmState NO ALARM, LEAK, SPILL, EVACUATE (a value out of the table as its number)
//   flow       OK or NO FLOW
//   mode       the monitor's mode (SCANNING, HOLDING, SERVICE …)
//   state      the monitor's state
//   faultWord  the status's fault word, a bit per fault, as a decimal number
//   error      empty in a zone's row; in an error row the link's words (and why the port is
//              silent, when the host knows) and nothing after node
// JSON Lines hold the same members (an enumeration with its raw value beside it as
// alarmStateValue, modeValue, stateValue), null where a row has no value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/device_image.h"

struct WatchRow {
  int64_t utcMs = 0;
  std::string port;
  int node = 0;
  std::string error;  // not empty: no zone was read, the fields below are not set
  std::string site;
  int zone = 0;  // 1-16
  std::string location, gas;
  float ppm = 0;
  unsigned alarmState = 0;
  bool flowOk = false;
  unsigned mode = 0, state = 0, faultWord = 0;
};

// One row per configured zone of the image (the system's zone count, at most 16).
std::vector<WatchRow> WatchZoneRows(const DeviceBlocks& image, int64_t utcMs,
                                    const std::string& port, int node);
WatchRow WatchErrorRow(int64_t utcMs, const std::string& port, int node, const std::string& error);

// The CSV header line and a row's line.
std::string WatchCsvHeader();
std::string WatchCsvLine(const WatchRow& row);
// A row as one JSON object on one line, with its line end.
std::string WatchJsonLine(const WatchRow& row);
