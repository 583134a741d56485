// The enumerations of the monitor's fields and the texts that show them. Field values come from
// the monitor or a file and may be outside a table: the text functions then answer "?", which
// every field format pads to its width, and never read outside the table.
#pragma once

#include <cstdint>

// A table of texts indexed by a field value (for the screens' texts and pick lists).
struct TextTable {
  const char* const* texts;
  int count;
};

// The text shown for a value outside its table.
inline constexpr const char OUT_OF_TABLE_TEXT[] = "?";

// The text of value in table, or OUT_OF_TABLE_TEXT when the table has no such entry.
const char* TableText(const TextTable& table, long value);

enum MonitorMode : uint8_t {
  MODE_SCANNING = 0,
  MODE_HOLDING = 1,
  MODE_DIAGNOSTIC = 2,
  MODE_SERVICE = 3,
};

enum MonitorState : uint8_t {
  STATE_IDLE = 0,
  STATE_SAMPLING = 1,
  STATE_PURGING = 2,
  STATE_WARM_UP = 3,
  STATE_PRESSURE_CHECK = 4,
};

enum OptionState : uint8_t {
  OPTION_NOT_INSTALLED = 0,
  OPTION_INSTALLED = 1,
};

enum AlarmState : uint8_t {
  ALARM_NONE = 0,
  ALARM_LEAK = 1,
  ALARM_SPILL = 2,
  ALARM_EVACUATE = 3,
};

enum AudibleAlarm : int8_t {
  AUDIBLE_UNUSED = 0,
  AUDIBLE_ALARM = 1,
  AUDIBLE_FAULT = 2,
  AUDIBLE_LEAK = 3,
  AUDIBLE_SPILL = 4,
  AUDIBLE_EVACUATE = 5,
  AUDIBLE_MONITOR_ON = 6,
};

enum RezeroMode : uint8_t {
  REZERO_AUTO = 0,
  REZERO_ZONE_CHANGE = 1,
};

enum AckMode : uint8_t {
  ACK_MANUAL = 0,
  ACK_AUTO = 1,
};

extern const TextTable MONITOR_MODE_TABLE;   // StatusBlock.mode
extern const TextTable MONITOR_STATE_TABLE;  // StatusBlock.state
extern const TextTable OPTION_STATE_TABLE;   // StatusBlock.analogOption
extern const TextTable ALARM_STATE_TABLE;    // ZoneParams.alarmState, AlarmLog entries
extern const TextTable AUDIBLE_ALARM_TABLE;  // SystemParams.audibleAlarm
extern const TextTable REZERO_MODE_TABLE;    // SystemParams.rezeroMode
extern const TextTable ACK_MODE_TABLE;       // SystemParams.alarmAckMode
extern const TextTable BAUD_TABLE;           // SystemParams.rs485BaudIndex

inline const char* MonitorModeText(long value) { return TableText(MONITOR_MODE_TABLE, value); }
inline const char* MonitorStateText(long value) { return TableText(MONITOR_STATE_TABLE, value); }
inline const char* OptionStateText(long value) { return TableText(OPTION_STATE_TABLE, value); }
inline const char* AlarmStateText(long value) { return TableText(ALARM_STATE_TABLE, value); }
inline const char* AudibleAlarmText(long value) { return TableText(AUDIBLE_ALARM_TABLE, value); }
inline const char* RezeroModeText(long value) { return TableText(REZERO_MODE_TABLE, value); }
inline const char* AckModeText(long value) { return TableText(ACK_MODE_TABLE, value); }
inline const char* BaudText(long value) { return TableText(BAUD_TABLE, value); }
