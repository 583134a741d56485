// Where the status overview stands: the system box on the left, the zone table on the right,
// both from row 3 to row 23. The overview draws with these positions, the edit forms lay their
// items over them, and the overview's tests read the screen at them.
#pragma once

#include "model/block_fields.h"
#include "model/blocks.h"
#include "model/overview_texts.h"

inline constexpr int OVERVIEW_TOP_ROW = 3;
inline constexpr int OVERVIEW_BOTTOM_ROW = 23;

// The system box: 30 columns from column 2, the labels right-aligned up to column 16, each value
// from column 17. The revision's value stands in the top border.
inline constexpr int SYSTEM_BOX_COLUMN = 2;
inline constexpr int SYSTEM_BOX_WIDTH = 30;
inline constexpr int SYSTEM_LABEL_COLUMN = SYSTEM_BOX_COLUMN + 1;
inline constexpr int SYSTEM_VALUE_COLUMN = 17;
inline constexpr int REVISION_VALUE_ROW = OVERVIEW_TOP_ROW;
inline constexpr int REVISION_VALUE_COLUMN = 22;
// The first status value's row; the active zone and the alarms share a row, the alarms' value
// at column 28.
inline constexpr int STATUS_FIRST_ROW = 18;
inline constexpr int STATUS_ALARMS_COLUMN = 28;

// The zone table: 45 columns from column 33, a line per zone from row 4, a separator line after
// every fourth zone.
inline constexpr int ZONE_TABLE_COLUMN = 33;
inline constexpr int ZONE_TABLE_WIDTH = 45;
inline constexpr int ZONE_FIRST_ROW = OVERVIEW_TOP_ROW + 1;
inline constexpr int ZONES_PER_GROUP = 4;

// A system value's row (SystemFieldIndex order).
constexpr int SystemValueRow(int field) { return OVERVIEW_TOP_ROW + field; }
// A status value's row and column (StatusFieldIndex order).
constexpr int StatusValueRow(int field) {
  return STATUS_FIRST_ROW + field - (field > STATUS_FIELD_ACTIVE_ZONE);
}
constexpr int StatusValueColumn(int field) {
  return field == STATUS_FIELD_ALARMS ? STATUS_ALARMS_COLUMN : SYSTEM_VALUE_COLUMN;
}
// Zone zone's line (0 to ZONE_COUNT − 1).
constexpr int ZoneRow(int zone) { return ZONE_FIRST_ROW + zone + zone / ZONES_PER_GROUP; }
// A zone column's first cell (ZoneColumn order): after the left border and, for each column
// before it, its cells and the line between.
constexpr int ZoneCellColumn(int column) {
  int col = ZONE_TABLE_COLUMN + 1;
  for (int i = 0; i < column; ++i) col += ZONE_COLUMNS[i].width + 1;
  return col;
}

static_assert(ZoneRow(ZONE_COUNT - 1) + 1 == OVERVIEW_BOTTOM_ROW, "the last zone above the bottom");
static_assert(StatusValueRow(STATUS_FIELD_COUNT - 1) + 1 == OVERVIEW_BOTTOM_ROW,
              "the last status value above the bottom");
static_assert(ZoneCellColumn(ZONE_COLUMN_COUNT) == ZONE_TABLE_COLUMN + ZONE_TABLE_WIDTH,
              "the columns fill the zone table");
