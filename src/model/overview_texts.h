// The status overview's texts that are not block fields (those are in model/block_fields.h):
// the titles of the system box, the zone table's columns and each zone's cells. The overview
// screen draws them and kvtctl prints them.
#pragma once

#include <string>

#include "model/blocks.h"

// The product name in the system box's top line, and its divider's title.
inline constexpr char OVERVIEW_PRODUCT_TITLE[] = "  K V T  ";
inline constexpr char OVERVIEW_STATUS_TITLE[] = " SYSTEM STATUS ";
// The revision as the top line shows it before the system block is known.
inline constexpr char OVERVIEW_REVISION_PLACEHOLDER[] = "0.00";

// Shown in the location cell of a zone whose flowOk is 0.
inline constexpr char NO_FLOW_TEXT[] = "NO FLOW!!";

enum ZoneColumn {
  ZONE_COLUMN_NUMBER,
  ZONE_COLUMN_LOCATION,
  ZONE_COLUMN_ALARM,
  ZONE_COLUMN_PPM,
  ZONE_COLUMN_PEAK,
  ZONE_COLUMN_TYPE,
  ZONE_COLUMN_COUNT
};

struct ZoneColumnText {
  const char* heading;
  int width;          // cells between the table's vertical lines
  int headingIndent;  // horizontal lines before the heading in the header line
};

inline constexpr ZoneColumnText ZONE_COLUMNS[ZONE_COLUMN_COUNT] = {
    {"#", 2, 1},   {"LOCATION", 12, 2}, {"ALARM", 8, 2},
    {"PPM", 4, 0}, {"PEAK", 4, 0},      {"TYPE", 8, 0},
};

// The zone's number as the table shows it, "01" to "16", for zone index 0–15.
std::string ZoneNumberText(int zone);

// The cells of zone (index 0–15) in column, exactly the column's width, texts in code page 437:
// the number, the location (NO_FLOW_TEXT when flowOk is 0), the alarm state's text, currentPpm
// truncated ("%04u"), peakPpm ("%04u"), the gas name.
std::string ZoneCellText(const ZoneParams& z, int zone, ZoneColumn column);
