#include "ctl/metrics_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "ctl/field_text.h"
#include "ctl/setup_report.h"
#include "model/cell_text.h"
#include "model/digit_stamp.h"
#include "model/enumerations.h"
#include "model/gas_table.h"
#include "model/log_texts.h"

namespace {

// A label value between its quotes: backslash, double quote and line feed escaped.
std::string LabelValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// name="value" pairs after the labels before them.
void AddLabel(std::string* labels, std::string_view name, std::string_view value) {
  if (!labels->empty()) *labels += ',';
  *labels += name;
  *labels += "=\"" + LabelValue(value) + "\"";
}

// A float sample value in the fewest digits that read back as the same float.
std::string FloatValue(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return ShortestFloatText(value);
}

// A finite double in the fewest digits that read back as the same double.
std::string DoubleValue(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// "0 NO ALARM, 1 LEAK, …": the values of an enumeration with their texts.
std::string ValueList(const TextTable& table) {
  std::string text;
  for (int i = 0; i < table.count; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(i) + " " + table.texts[i];
  }
  return text;
}

// The seconds since 1970 of a stamp, the monitor's local time taken in this machine's time
// zone; none when the stamp is no date and time.
std::optional<long long> StampSeconds(const DigitStamp& stamp) {
  StampTime time;
  if (!DecodeDigitStamp(stamp, &time)) return std::nullopt;
  std::tm local{};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<long long>(seconds);
}

struct Family {
  const char* name;
  std::string help;
};

void Heading(std::string* out, const Family& family) {
  *out += std::string("# HELP ") + family.name + " " + family.help + "\n";
  *out += std::string("# TYPE ") + family.name + " gauge\n";
}

void Sample(std::string* out, const char* name, const std::string& labels,
            const std::string& value) {
  *out += std::string(name) + "{" + labels + "} " + value + "\n";
}

// The target's labels: port when given, node, its own.
std::string TargetLabels(const MetricsTarget& target) {
  std::string labels;
  if (!target.port.empty()) AddLabel(&labels, "port", target.port);
  AddLabel(&labels, "node", std::to_string(target.node));
  for (const auto& [name, value] : target.labels) AddLabel(&labels, name, value);
  return labels;
}

// kvt_up and kvt_probe_duration_seconds, the two families every answer begins with.
std::string ReadOutcome(const std::string& labels, bool up, double durationSeconds) {
  std::string out;
  Heading(&out, {"kvt_up", "1 when the monitor answered every read, else 0."});
  Sample(&out, "kvt_up", labels, up ? "1" : "0");
  Heading(&out, {"kvt_probe_duration_seconds", "Time the monitor's reads took, in seconds."});
  Sample(&out, "kvt_probe_duration_seconds", labels,
         DoubleValue(std::isfinite(durationSeconds) && durationSeconds > 0 ? durationSeconds : 0));
  return out;
}

void MonitorInfo(std::string* out, const SystemParams& system, const std::string& labels) {
  Heading(out, {"kvt_monitor_info",
                "The monitor's location, serial number and firmware revision, value 1."});
  char firmware[48];
  std::snprintf(firmware, sizeof firmware, "%.2f", static_cast<double>(system.firmwareRevision()));
  std::string info = labels;
  AddLabel(&info, "location", FieldTextUtf8(system.location()));
  AddLabel(&info, "serial", std::to_string(system.serialNumber()));
  AddLabel(&info, "firmware", firmware);
  Sample(out, "kvt_monitor_info", info, "1");
}

void ZoneFamilies(std::string* out, const DeviceBlocks& image, const std::string& labels) {
  const int zones = ConfiguredZones(image.system);
  std::string zoneLabels[ZONE_COUNT];
  for (int z = 0; z < zones; ++z) {
    const ZoneParams& zone = image.zones[z];
    zoneLabels[z] = labels;
    AddLabel(&zoneLabels[z], "zone", std::to_string(z + 1));
    AddLabel(&zoneLabels[z], "zone_name", FieldTextUtf8(zone.location()));
    AddLabel(&zoneLabels[z], "gas", GasName(zone.refrigerant()));
  }
  // A zone's value, or "" when the zone has no sample in the family.
  using ZoneValue = std::string (*)(const ZoneParams&);
  const struct {
    Family family;
    ZoneValue value;
  } zoneFamilies[] = {
      {{"kvt_zone_concentration_ppm",
        "Refrigerant concentration the monitor last measured in the zone, in parts per million."},
       [](const ZoneParams& z) { return FloatValue(z.currentPpm()); }},
      {{"kvt_zone_peak_ppm", "Highest concentration recorded in the zone, in parts per million."},
       [](const ZoneParams& z) { return std::to_string(z.peakPpm()); }},
      {{"kvt_zone_peak_timestamp_seconds",
        "When the zone's peak was recorded, in seconds since 1970 (the monitor's clock read in "
        "the exporter's time zone); no sample while the monitor's stamp is no date."},
       [](const ZoneParams& z) {
         const std::optional<long long> seconds = StampSeconds(z.peakTime());
         return seconds ? std::to_string(*seconds) : std::string();
       }},
      {{"kvt_zone_alarm_state", "Alarm state of the zone: " + ValueList(ALARM_STATE_TABLE) +
                                    "; any other value is exported as the monitor sent it, a "
                                    "state this program does not know."},
       [](const ZoneParams& z) { return std::to_string(z.alarmState()); }},
      {{"kvt_zone_flow_fault", "1 when the zone has no sample flow, else 0."},
       [](const ZoneParams& z) { return std::string(z.flowOk() == 0 ? "1" : "0"); }},
      {{"kvt_zone_leak_level_ppm",
        "Concentration at which the zone raises a leak alarm, in parts per million."},
       [](const ZoneParams& z) { return std::to_string(z.leakLevelPpm()); }},
      {{"kvt_zone_spill_level_ppm",
        "Concentration at which the zone raises a spill alarm, in parts per million."},
       [](const ZoneParams& z) { return std::to_string(z.spillLevelPpm()); }},
      {{"kvt_zone_evacuate_level_ppm",
        "Concentration at which the zone raises an evacuate alarm, in parts per million."},
       [](const ZoneParams& z) { return std::to_string(z.evacLevelPpm()); }},
  };
  for (const auto& f : zoneFamilies) {
    Heading(out, f.family);
    for (int z = 0; z < zones; ++z) {
      const std::string value = f.value(image.zones[z]);
      if (!value.empty()) Sample(out, f.family.name, zoneLabels[z], value);
    }
  }
}

void MonitorFamilies(std::string* out, const StatusBlock& status, const std::string& labels) {
  const struct {
    Family family;
    unsigned value;
  } monitorFamilies[] = {
      {{"kvt_monitor_mode", "Mode of the monitor: " + ValueList(MONITOR_MODE_TABLE) + "."},
       status.mode()},
      {{"kvt_monitor_state", "State of the monitor: " + ValueList(MONITOR_STATE_TABLE) + "."},
       status.state()},
      {{"kvt_monitor_alarms", "Alarm count the monitor reports in its status."}, status.alarms()},
      {{"kvt_monitor_fault_word",
        "Fault word of the monitor's status, a bit per fault; 0 when "
        "there is none."},
       status.faultWord()},
  };
  for (const auto& f : monitorFamilies) {
    Heading(out, f.family);
    Sample(out, f.family.name, labels, std::to_string(f.value));
  }
  Heading(out, {"kvt_monitor_fault",
                "1 while the monitor's status has the fault, else 0 (a bit of the fault word)."});
  const unsigned word = status.faultWord();
  for (const FaultRow& row : FAULT_ROWS) {
    if (row.mask == 0) continue;
    const unsigned bit = static_cast<unsigned>(row.mask) << (8 * row.byte);
    std::string faultLabels = labels;
    AddLabel(&faultLabels, "fault", TrimmedLabel(row.label));
    Sample(out, "kvt_monitor_fault", faultLabels, (word & bit) != 0 ? "1" : "0");
  }
}

}  // namespace

std::string MetricsText(const DeviceBlocks& image, const MetricsTarget& target,
                        double durationSeconds) {
  const std::string labels = TargetLabels(target);
  std::string out = ReadOutcome(labels, true, durationSeconds);
  MonitorInfo(&out, image.system, labels);
  ZoneFamilies(&out, image, labels);
  MonitorFamilies(&out, image.status, labels);
  return out;
}

std::string FailedReadMetricsText(const MetricsTarget& target, double durationSeconds) {
  return ReadOutcome(TargetLabels(target), false, durationSeconds);
}

bool IsMetricsLabelName(std::string_view name) {
  if (name.empty() || name.starts_with("__")) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  for (const char* own :
       {"port", "node", "zone", "zone_name", "gas", "location", "serial", "firmware", "fault"}) {
    if (name == own) return false;
  }
  return true;
}
