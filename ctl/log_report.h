// kvtctl's reports of the logs and readings: the fault and alarm logs as their views list them,
// the sensor readings in the sensor view's lines, and a zone's trend log as JSON.
#pragma once

#include <string>

#include "model/blocks.h"

// The fault log, then the alarm log: each under its view's title (the stamp of the entry the view
// selects first), one line per entry 00–19 in the views' order, the selected one marked with '>',
// with its stamp and the faults set in it (the fault view's labels) or the zones in alarm with
// their alarm state. zones (16 records, or nullptr) gives the zone names the alarm view shows.
std::string LogsText(const FaultLog& faults, const AlarmLog& alarms,
                     const ZoneParams* zones = nullptr);
// Each of the two parts of LogsText.
std::string FaultLogText(const FaultLog& faults);
std::string AlarmLogText(const AlarmLog& alarms, const ZoneParams* zones = nullptr);
// {"faultLog": {"currentEntry", "entries": [{"entry", "faultBits", "faults", "faultTime"}]},
//  "alarmLog": {"currentEntry", "entries": [{"entry", "alarmTime", "alarms": [{"zone",
//  "location" (with zones), "alarmState", "alarmStateValue"}]}]}}; only zones in alarm listed.
std::string LogsJson(const FaultLog& faults, const AlarmLog& alarms,
                     const ZoneParams* zones = nullptr);

// The sensor view's 13 lines.
std::string SensorsText(const SensorData& sensors);
// Every SensorData field by its name.
std::string SensorsJson(const SensorData& sensors);

// {"zone": zoneIndex + 1, "samples": [{"sampleTime": ISO or null, "samplePpm": n} × 100, newest
// first]}, named as the trend log's accessors.
std::string TrendJson(const TrendLog& log, int zoneIndex);
