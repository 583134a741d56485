#include "ctl/metrics_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "ctl/field_text.h"
#include "ctl/setup_report.h"
#include "model/enumerations.h"
#include "model/gas_table.h"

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

// A float sample value in the fewest digits that read back as the same float.
std::string FloatValue(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return ShortestFloatText(value);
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

}  // namespace

std::string MetricsText(const DeviceBlocks& image, int node, const std::string& port) {
  const std::string portLabel = port.empty() ? "" : "port=\"" + LabelValue(port) + "\",";
  const std::string nodeLabel = portLabel + "node=\"" + std::to_string(node) + "\"";
  const int zones = ConfiguredZones(image.system);
  std::string zoneLabels[ZONE_COUNT];
  for (int z = 0; z < zones; ++z) {
    const ZoneParams& zone = image.zones[z];
    zoneLabels[z] = nodeLabel + ",zone=\"" + std::to_string(z + 1) + "\",zone_name=\"" +
                    LabelValue(FieldTextUtf8(zone.location())) + "\",gas=\"" +
                    LabelValue(GasName(zone.refrigerant())) + "\"";
  }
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
      {{"kvt_zone_alarm_state", "Alarm state of the zone: " + ValueList(ALARM_STATE_TABLE) +
                                    "; any other value is exported as the monitor sent it, a "
                                    "state this program does not know."},
       [](const ZoneParams& z) { return std::to_string(z.alarmState()); }},
      {{"kvt_zone_flow_fault", "1 when the zone has no sample flow, else 0."},
       [](const ZoneParams& z) { return std::string(z.flowOk() == 0 ? "1" : "0"); }},
  };
  std::string out;
  for (const auto& f : zoneFamilies) {
    Heading(&out, f.family);
    for (int z = 0; z < zones; ++z) {
      Sample(&out, f.family.name, zoneLabels[z], f.value(image.zones[z]));
    }
  }
  const StatusBlock& status = image.status;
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
    Heading(&out, f.family);
    Sample(&out, f.family.name, nodeLabel, std::to_string(f.value));
  }
  return out;
}
