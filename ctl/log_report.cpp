#include "ctl/log_report.h"

#include "ctl/block_json.h"
#include "ctl/field_text.h"
#include "ctl/json_writer.h"
#include "ctl/report_lines.h"
#include "model/block_fields.h"
#include "model/cell_text.h"
#include "model/digit_stamp.h"
#include "model/enumerations.h"
#include "model/log_texts.h"
#include "model/overview_texts.h"
#include "model/sensor_texts.h"

namespace {

// The alarm view shows a zone's name in 12 cells.
constexpr int kZoneNameWidth = 12;

// The line of one entry: the selection mark, the entry's number and stamp, and what it holds.
std::string EntryLine(int entry, int selected, const DigitStamp& stamp, const std::string& what) {
  return FormattedText("%c %02d %s %s", entry == selected ? '>' : ' ', entry,
                       DigitStampText(stamp).c_str(), what.c_str());
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) joined += (i ? ", " : "") + texts[i];
  return joined;
}

std::string ZoneName(const ZoneParams* zones, int zone) {
  return zones ? TrimmedRight(zones[zone].location().substr(0, kZoneNameWidth)) : std::string();
}

// The zones in alarm in entry: "01 COLD ROOM: LEAK, 03 FREEZER: SPILL".
std::string AlarmsOf(const AlarmLog& alarms, int entry, const ZoneParams* zones) {
  std::vector<std::string> texts;
  for (int zone = 0; zone < ZONE_COUNT; ++zone) {
    const uint8_t state = alarms.alarmState(entry, zone);
    if (state == ALARM_NONE) continue;
    std::string name = ZoneNumberText(zone);
    const std::string location = ZoneName(zones, zone);
    if (!location.empty()) name += " " + location;
    texts.push_back(name + ": " + AlarmStateText(state));
  }
  return Joined(texts);
}

void AddHeader(ReportLines& lines, const char* titleFormat, const DigitStamp& selected,
               const char* what) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  lines.Add(FormattedText(titleFormat, DigitStampText(selected).c_str()));
#pragma GCC diagnostic pop
  lines.Add(FormattedText("   # %-19s %s", "TIME", what));
}

}  // namespace

std::string FaultLogText(const FaultLog& faults) {
  ReportLines lines;
  const int selected = FirstLogEntry(faults.currentEntry());
  AddHeader(lines, FAULT_LOG_TITLE_FORMAT, faults.faultTime(selected), "FAULTS");
  for (int entry = 0; entry < LOG_ENTRY_COUNT; ++entry) {
    const std::vector<std::string> set =
        FaultTexts(faults.faultBits(entry, 0), faults.faultBits(entry, 1));
    lines.Add(EntryLine(entry, selected, faults.faultTime(entry), Joined(set)));
  }
  return lines.Text();
}

std::string AlarmLogText(const AlarmLog& alarms, const ZoneParams* zones) {
  ReportLines lines;
  const int selected = FirstLogEntry(alarms.currentEntry());
  AddHeader(lines, ALARM_LOG_TITLE_FORMAT, alarms.alarmTime(selected), "ALARMS");
  for (int entry = 0; entry < LOG_ENTRY_COUNT; ++entry) {
    lines.Add(EntryLine(entry, selected, alarms.alarmTime(entry), AlarmsOf(alarms, entry, zones)));
  }
  return lines.Text();
}

std::string LogsText(const FaultLog& faults, const AlarmLog& alarms, const ZoneParams* zones) {
  return FaultLogText(faults) + "\n" + AlarmLogText(alarms, zones);
}

std::string LogsJson(const FaultLog& faults, const AlarmLog& alarms, const ZoneParams* zones) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Key("faultLog");
  json.BeginObject();
  WriteBlockMembers(json, FAULT_LOG_FIELD_TABLE, faults.bytes);
  json.EndObject();

  json.Key("alarmLog");
  json.BeginObject();
  json.Member("currentEntry", unsigned{alarms.currentEntry()});
  json.Key("entries");
  json.BeginArray();
  for (int entry = 0; entry < LOG_ENTRY_COUNT; ++entry) {
    json.BeginObject();
    json.Member("entry", entry);
    json.Key("alarmTime");
    WriteStampValue(json, alarms.alarmTime(entry));
    json.Key("alarms");
    json.BeginArray();
    for (int zone = 0; zone < ZONE_COUNT; ++zone) {
      const uint8_t state = alarms.alarmState(entry, zone);
      if (state == ALARM_NONE) continue;
      json.BeginObject();
      json.Member("zone", zone + 1);
      if (zones) json.Member("location", FieldTextUtf8(zones[zone].location()));
      json.Member("alarmState", AlarmStateText(state));
      json.Member("alarmStateValue", unsigned{state});
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.EndObject();
  json.Finish();
  return out;
}

std::string SensorsText(const SensorData& sensors) {
  ReportLines lines;
  for (int line = 0; line < SENSOR_LINE_COUNT; ++line) lines.Add(SensorLineText(sensors, line));
  return lines.Text();
}

std::string SensorsJson(const SensorData& sensors) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  WriteBlockMembers(json, SENSOR_FIELD_TABLE, sensors.bytes);
  json.EndObject();
  json.Finish();
  return out;
}

std::string TrendJson(const TrendLog& log, int zoneIndex) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Member("zone", zoneIndex + 1);
  json.Key("samples");
  json.BeginArray();
  for (int age = 0; age < TREND_SAMPLE_COUNT; ++age) {
    const int slot = TrendSlot(log, age);
    json.BeginObject();
    json.Key("sampleTime");
    WriteStampValue(json, log.sampleTime(slot));
    json.Member("samplePpm", unsigned{log.samplePpm(slot)});
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
  return out;
}
