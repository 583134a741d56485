/*
 * Holds the display texts of the enumerated fields and looks them up by value. A text's position
 * in its array is the field value it stands for, so the order must follow the enumerators in the
 * header. Table pairs each array with its length, and TableText checks a value against that length
 * before indexing.
 */
#include "model/enumerations.h"

#include <iterator>

namespace {

const char* const kMonitorModeTexts[] = {"SCANNING", "HOLDING", "DIAGNOSTIC", "SERVICE"};
const char* const kMonitorStateTexts[] = {"IDLE", "SAMPLING", "PURGING", "WARM UP", "PRESSURE CHK"};
const char* const kOptionStateTexts[] = {"NOT INSTALLED", "INSTALLED"};
const char* const kAlarmStateTexts[] = {"NO ALARM", "LEAK", "SPILL", "EVACUATE"};
const char* const kAudibleAlarmTexts[] = {"UNUSED", "ALARM",    "FAULT",     "LEAK",
                                          "SPILL",  "EVACUATE", "MONITOR ON"};
const char* const kRezeroModeTexts[] = {"AUTO", "ZONE CHNG"};
const char* const kAckModeTexts[] = {"MANUAL", "AUTO"};
// Indexed by baud index, not by rate: the initial index 9 shows "19200".
const char* const kBaudTexts[] = {"0",    "110",  "150",   "300",   "600",   "1200",   "2400",
                                  "4800", "9600", "19200", "31250", "62500", "125000", "250000"};

// N is deduced from the array itself, so a text added to an array raises the table's count too.
template <size_t N>
constexpr TextTable Table(const char* const (&texts)[N]) {
  return TextTable{texts, static_cast<int>(N)};
}

}  // namespace

const TextTable MONITOR_MODE_TABLE = Table(kMonitorModeTexts);
const TextTable MONITOR_STATE_TABLE = Table(kMonitorStateTexts);
const TextTable OPTION_STATE_TABLE = Table(kOptionStateTexts);
const TextTable ALARM_STATE_TABLE = Table(kAlarmStateTexts);
const TextTable AUDIBLE_ALARM_TABLE = Table(kAudibleAlarmTexts);
const TextTable REZERO_MODE_TABLE = Table(kRezeroModeTexts);
const TextTable ACK_MODE_TABLE = Table(kAckModeTexts);
const TextTable BAUD_TABLE = Table(kBaudTexts);

const char* TableText(const TextTable& table, long value) {
  // The value is compared as a long, before any narrowing; with two texts, 0 and 1 pass and 2
  // gives "?".
  if (table.texts == nullptr || value < 0 || value >= table.count) return OUT_OF_TABLE_TEXT;
  return table.texts[value];
}
