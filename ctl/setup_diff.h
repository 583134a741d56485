// Field-by-field differences of two device images, named by the block field tables
// (model/block_fields.h): each field by its label and accessor name, its values without the
// display's padding and its unit apart, and every byte no field covers (a reserved byte) by its
// offset in the block.
#pragma once

#include <string>
#include <vector>

#include "model/device_image.h"

// Setup: the blocks Send Setup writes (system, zones, calibration), without the values the
// monitor gives itself (the firmwareRevision; a zone's flowOk, currentPpm, alarmState, peakPpm,
// peakTime), so that a setup file can equal a running monitor on other firmware. All: every byte
// of the six blocks of a setup file.
enum class DiffScope { Setup, All };

struct FieldDifference {
  std::string where;   // "system", "status", "zone 3", "calibration", "fault log", "sensors"
  std::string name;    // the accessor's name ("calFactor[8]"), "reserved" for a reserved byte
  std::string label;   // "ZONE HOLD", "NH3 CAL FACTOR", "byte 50"
  std::string before;  // the value in a, UTF-8: "20", "0.016", "COLD ROOM", "0x1A2"
  std::string after;   // the value in b
  bool text = false;   // before and after are texts (quoted in DifferencesText)
  std::string unit;    // of both values, "" for none: "min", "ma/PPM", "PPM"
};

// In setup file order (system, zones 1–16, calibration, fault log, sensors, status), fields in
// their tables' order, each block's reserved bytes after its fields. Empty when equal.
std::vector<FieldDifference> SetupDifferences(const DeviceBlocks& a, const DeviceBlocks& b,
                                              DiffScope scope);

// One line per difference: `zone 3 LOCATION: "COLD ROOM" -> "FREEZER"`,
// `system ZONE HOLD: 20 min -> 30 min`, `zone 3 byte 50: 0x10 -> 0x11`.
std::string DifferencesText(const std::vector<FieldDifference>& differences);
// {"equal": bool, "differences": [{"where", "name", "label", "before", "after", "unit" (only
// for a value with one)}, ...]}.
std::string DifferencesJson(const std::vector<FieldDifference>& differences);
