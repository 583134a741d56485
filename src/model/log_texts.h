// The texts of the fault and alarm log views, shared by the views and kvtctl's log report: the
// fault rows with the flag each stands for, the titles, and the entry a view selects first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/blocks.h"

// One row of the fault chart: its label and the flag that sets its cells (mask 0: a blank row
// with no cells).
struct FaultRow {
  const char* label;
  int byte;  // 0 or 1 of the entry's faultBits
  uint8_t mask;
};

inline constexpr int FAULT_ROW_COUNT = 12;
inline constexpr FaultRow FAULT_ROWS[FAULT_ROW_COUNT] = {
    {"        BOX TEMP", 0, FAULT0_BOX_TEMP},         {"      BENCH TEMP", 0, FAULT0_BENCH_TEMP},
    {" PRESSURE SENSOR", 0, FAULT0_PRESSURE_SENSOR},  {"                ", 0, 0},
    {"       LOOP OPEN", 0, FAULT0_LOOP_OPEN},        {"   CONFIGURATION", 0, FAULT0_CONFIGURATION},
    {"     A/D TRIGGER", 1, FAULT1_AD_TRIGGER},       {"       ZONE FLOW", 1, FAULT1_ZONE_FLOW},
    {"      PURGE FLOW", 1, FAULT1_PURGE_FLOW},       {"         NO FLOW", 1, FAULT1_NO_FLOW},
    {"ZERO VOLTAGE TOL", 1, FAULT1_ZERO_VOLTAGE_TOL}, {"        CLIPPING", 1, FAULT1_CLIPPING},
};

// The views' titles, with the selected entry's FormatDigitStamp text.
inline constexpr char FAULT_LOG_TITLE_FORMAT[] = "FAULTS AT %-20s";
inline constexpr char ALARM_LOG_TITLE_FORMAT[] = "ALARMS AT %-20s";

// The entry a view selects first: the log's currentEntry, or 0 when that is outside the log.
constexpr int FirstLogEntry(uint8_t currentEntry) {
  return currentEntry < LOG_ENTRY_COUNT ? currentEntry : 0;
}

// The labels, without their leading blanks, of the fault rows whose flags are set in the two
// faultBits bytes, in the rows' order.
std::vector<std::string> FaultTexts(uint8_t byte0, uint8_t byte1);
