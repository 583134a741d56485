#include "ctl/visit_report.h"

#include <algorithm>
#include <cstring>

#include "ctl/csv_text.h"
#include "ctl/field_text.h"
#include "ctl/field_value.h"
#include "ctl/log_report.h"
#include "ctl/markup_text.h"
#include "ctl/setup_report.h"
#include "ctl/trend_svg.h"
#include "model/block_fields.h"
#include "model/cell_text.h"
#include "model/gas_table.h"

namespace {

// A4 with 12 mm margins; small type so that a 16-zone monitor's report fits four pages.
constexpr char kStyle[] = R"(
@page { size: A4; margin: 12mm 12mm 14mm; }
@page { @bottom-right { content: "Page " counter(page) " of " counter(pages); font: 7pt sans-serif; } }
body { font: 8.5pt/1.25 sans-serif; color: #000; background: #fff; margin: 0 auto; max-width: 186mm; }
h1 { font-size: 14pt; margin: 0 0 2mm; }
h2 { font-size: 10.5pt; margin: 3.5mm 0 1mm; border-bottom: 0.3mm solid #444; break-after: avoid; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 0.2mm solid #aaa; padding: 0.3mm 1mm; text-align: left; vertical-align: top; }
th { background: #eee; font-weight: bold; }
tr { break-inside: avoid; }
td.changed { background: #fff0a0; font-weight: bold; }
del { color: #a00000; }
ins { color: #006000; text-decoration: none; }
table.facts th { width: 28mm; }
p.none { margin: 0.5mm 0; font-style: italic; }
p.note { white-space: pre-wrap; margin: 1mm 0; }
div.charts { display: grid; grid-template-columns: 1fr 1fr; gap: 1.5mm; }
svg.trend-chart { width: 100%; height: auto; font-family: sans-serif; font-size: 12px; break-inside: avoid; }
pre { font: 6.8pt/1.2 monospace; margin: 0; white-space: pre-wrap; }
pre.sensors { columns: 3; white-space: pre; }
div.logs { display: grid; grid-template-columns: 1fr 1fr; gap: 3mm; }
div.logs pre { font-size: 6.3pt; }
@media print { body { max-width: none; } }
)";

std::string Escaped(const std::string& text) { return MarkupEscaped(text); }

// An element with escaped text.
std::string Element(const char* tag, const std::string& text, const char* attributes = "") {
  return std::string("<") + tag + attributes + ">" + Escaped(text) + "</" + tag + ">";
}

// Preformatted lines.
std::string Lines(const std::string& text, const char* attributes = "") {
  return std::string("<pre") + attributes + ">" + MarkupEscaped(text, true) + "</pre>\n";
}

// A row of header and data cells.
std::string FactRow(const std::string& name, const std::string& value) {
  return "<tr>" + Element("th", name) + Element("td", value) + "</tr>\n";
}

// The cell of element of field: its as-left value, or "before → after" where the field is a
// setting that differs as found.
std::string FieldCell(const BlockField& field, const uint8_t* before, const uint8_t* after,
                      int element = 0) {
  const std::string now = FieldValueWithUnit(field, after, element);
  if (!before || MonitorOwnsField(field) ||
      std::memcmp(FieldBytes(field, before, element), FieldBytes(field, after, element),
                  field.size) == 0) {
    return Element("td", now);
  }
  return "<td class=\"changed\">" + Element("del", FieldValueWithUnit(field, before, element)) +
         " \u2192 " + Element("ins", now) + "</td>";
}

std::string Heading(const std::string& text) { return Element("h2", text) + "\n"; }

std::string Facts(const VisitRecord& r) {
  const SystemParams& system = r.asLeft.system;
  const uint8_t* before = r.hasAsFound ? r.asFound.system.bytes : nullptr;
  const BlockField* fields = SYSTEM_FIELD_TABLE.fields;
  std::string html = "<table class=\"facts\">\n";
  html += "<tr>" + Element("th", "Site") +
          FieldCell(fields[SYSTEM_FIELD_LOCATION], before, system.bytes) + "</tr>\n";
  html += FactRow("Node", std::to_string(r.node));
  html += "<tr>" + Element("th", "Serial number") +
          FieldCell(fields[SYSTEM_FIELD_SERIAL_NUMBER], before, system.bytes) + "</tr>\n";
  html += FactRow("Firmware", FieldValueWithUnit(fields[SYSTEM_FIELD_REVISION], system.bytes));
  html += FactRow("Date and time", r.reportTime);
  html += FactRow("Technician", r.technician.empty() ? "not given" : r.technician);
  html += FactRow("As found", r.hasAsFound ? r.asFoundSource : "not given");
  html += FactRow("As left", r.asLeftSource);
  html += "</table>\n";
  if (!r.note.empty()) html += "<p class=\"note\">" + MarkupEscaped(r.note, true) + "</p>\n";
  return html;
}

std::string Changes(const VisitRecord& r) {
  std::string html = Heading("Changes");
  if (!r.hasAsFound) return html + "<p class=\"none\">No as-found setup given.</p>\n";
  const std::vector<FieldDifference> differences =
      SetupDifferences(r.asFound, r.asLeft, DiffScope::Setup);
  if (differences.empty()) {
    return html + "<p class=\"none\">No field of the setup changed.</p>\n";
  }
  html += "<table class=\"changes\">\n<tr><th>Where</th><th>Field</th><th>As found</th>"
          "<th>As left</th></tr>\n";
  for (const FieldDifference& d : differences) {
    const std::string unit = d.unit.empty() ? "" : " " + d.unit;
    html += "<tr>" + Element("td", d.where) + Element("td", d.label) + Element("td", d.before + unit) +
            Element("td", d.after + unit) + "</tr>\n";
  }
  return html + "</table>\n";
}

std::string SystemTable(const VisitRecord& r) {
  const uint8_t* before = r.hasAsFound ? r.asFound.system.bytes : nullptr;
  const uint8_t* after = r.asLeft.system.bytes;
  // Two fields a row, in the overview's order.
  std::string html = Heading("System") + "<table class=\"system\">\n";
  const BlockFieldTable& table = SYSTEM_FIELD_TABLE;
  for (int i = 0; i < table.count; i += 2) {
    html += "<tr>";
    for (int k = i; k < std::min(i + 2, table.count); ++k) {
      html += Element("th", FieldLabel(table.fields[k])) + FieldCell(table.fields[k], before, after);
    }
    html += "</tr>\n";
  }
  return html + "</table>\n";
}

// The zone table's fields: the settings (those the zone window edits).
std::vector<const BlockField*> ZoneSettingFields() {
  std::vector<const BlockField*> fields;
  for (int i = 0; i < ZONE_FIELD_TABLE.count; ++i) {
    if (!MonitorOwnsField(ZONE_FIELD_TABLE.fields[i])) fields.push_back(&ZONE_FIELD_TABLE.fields[i]);
  }
  return fields;
}

std::string ZoneTable(const VisitRecord& r) {
  const std::vector<const BlockField*> fields = ZoneSettingFields();
  std::string html = Heading("Zones") + "<table class=\"zones\">\n<tr><th>ZONE</th>";
  for (const BlockField* field : fields) html += Element("th", FieldLabel(*field));
  html += "</tr>\n";
  for (int zone = 0; zone < ReportedZones(r); ++zone) {
    const uint8_t* before = r.hasAsFound ? r.asFound.zones[zone].bytes : nullptr;
    html += "<tr>" + Element("td", std::to_string(zone + 1));
    for (const BlockField* field : fields) html += FieldCell(*field, before, r.asLeft.zones[zone].bytes);
    html += "</tr>\n";
  }
  if (ReportedZones(r) == 0) html += "<tr><td colspan=\"9\">No zone is configured.</td></tr>\n";
  return html + "</table>\n";
}

std::string CalibrationTables(const VisitRecord& r) {
  const uint8_t* before = r.hasAsFound ? r.asFound.cal.bytes : nullptr;
  const uint8_t* after = r.asLeft.cal.bytes;
  const BlockField& factor = CAL_FIELD_TABLE.fields[0];
  const BlockField& curve = CAL_FIELD_TABLE.fields[1];
  const BlockField& name = CAL_FIELD_TABLE.fields[2];
  // The factors in three pairs of columns, down each pair.
  constexpr int kColumns = 3;
  const int rows = (CAL_FACTOR_COUNT + kColumns - 1) / kColumns;
  std::string html = Heading("Calibration") + "<table class=\"calibration\">\n<tr>";
  for (int c = 0; c < kColumns; ++c) html += "<th>GAS</th>" + Element("th", TrimmedLabel(factor.label));
  html += "</tr>\n";
  for (int row = 0; row < rows; ++row) {
    html += "<tr>";
    for (int c = 0; c < kColumns; ++c) {
      const int gas = c * rows + row;
      if (gas >= CAL_FACTOR_COUNT) {
        html += "<td></td><td></td>";
        continue;
      }
      html += Element("td", GasName(gas)) + FieldCell(factor, before, after, gas);
    }
    html += "</tr>\n";
  }
  html += "</table>\n<table class=\"user-gases\">\n<tr><th>GAS</th>" +
          Element("th", TrimmedLabel(name.label)) + Element("th", TrimmedLabel(curve.label)) +
          "</tr>\n";
  for (int user = 0; user < USER_GAS_COUNT; ++user) {
    html += "<tr>" + Element("td", GasName(GAS_FIRST_USER + user)) +
            FieldCell(name, before, after, user) + FieldCell(curve, before, after, user) + "</tr>\n";
  }
  return html + "</table>\n";
}

std::string Readings(const VisitRecord& r) {
  const DeviceBlocks& now = r.asLeft;
  std::string html = Heading(r.fromMonitor ? "Readings" : "Readings (as the as-left file holds them)");
  html += "<table class=\"status\">\n<tr>";
  for (int i = 0; i < STATUS_FIELD_TABLE.count; ++i) {
    html += Element("th", FieldLabel(STATUS_FIELD_TABLE.fields[i]));
  }
  html += "</tr>\n<tr>";
  for (int i = 0; i < STATUS_FIELD_TABLE.count; ++i) {
    html += FieldCell(STATUS_FIELD_TABLE.fields[i], nullptr, now.status.bytes);
  }
  html += "</tr>\n</table>\n";
  // Each zone's measured values beside its name and gas.
  const BlockField* zoneFields = ZONE_FIELD_TABLE.fields;
  const int columns[] = {ZONE_FIELD_LOCATION, ZONE_FIELD_REFRIGERANT, ZONE_FIELD_CURRENT_PPM,
                         ZONE_FIELD_PEAK_PPM,  ZONE_FIELD_PEAK_TIME,   ZONE_FIELD_ALARM_STATE,
                         ZONE_FIELD_FLOW_OK};
  html += "<table class=\"readings\">\n<tr><th>ZONE</th>";
  for (int column : columns) html += Element("th", FieldLabel(zoneFields[column]));
  html += "</tr>\n";
  for (int zone = 0; zone < ConfiguredZones(now.system); ++zone) {
    html += "<tr>" + Element("td", std::to_string(zone + 1));
    for (int column : columns) html += FieldCell(zoneFields[column], nullptr, now.zones[zone].bytes);
    html += "</tr>\n";
  }
  html += "</table>\n";
  html += Heading("Sensors") + Lines(SensorsText(now.sensors), " class=\"sensors\"");
  return html;
}

std::string Charts(const VisitRecord& r) {
  if (!r.fromMonitor) return {};
  std::string html = Heading("Trend charts") + "<div class=\"charts\">\n";
  const int zones = std::min<int>(static_cast<int>(r.trends.size()), ConfiguredZones(r.asLeft.system));
  for (int zone = 0; zone < zones; ++zone) {
    html += TrendChartSvg(r.trends[zone], r.asLeft.zones[zone], zone, SvgUse::IN_HTML);
  }
  return html + "</div>\n";
}

std::string Logs(const VisitRecord& r) {
  // Side by side.
  std::string html = "<div class=\"logs\">\n<div>\n" + Heading("Fault log") +
                     Lines(FaultLogText(r.asLeft.faultLog)) + "</div>\n<div>\n" +
                     Heading("Alarm log");
  html += r.fromMonitor ? Lines(AlarmLogText(r.asLeft.alarmLog, r.asLeft.zones))
                        : "<p class=\"none\">Read from the monitor only: not in a setup file.</p>\n";
  return html + "</div>\n</div>\n";
}

std::string SessionLog(const VisitRecord& r) {
  if (!r.hasSessionLog) return {};
  std::string html = Heading("Session log") + Element("p", r.sessionLogSource, " class=\"none\"") + "\n";
  if (r.sessionLines.lines.empty()) {
    html += "<p class=\"none\">No line of the log belongs to the visit.</p>\n";
  } else {
    html += "<table class=\"session-log\">\n<tr><th>Time (UTC)</th><th>Node</th><th>Operation</th>"
            "<th>Result</th></tr>\n";
    for (const SessionLogLine& line : r.sessionLines.lines) {
      html += "<tr>" + Element("td", line.time) + Element("td", line.node) +
              Element("td", line.operation) + Element("td", line.result) + "</tr>\n";
    }
    html += "</table>\n";
  }
  if (r.sessionLines.unreadable > 0) {
    const int n = r.sessionLines.unreadable;
    html += Element("p", std::to_string(n) + (n == 1 ? " line" : " lines") +
                             " in no form of the log's left out.",
                    " class=\"none\"") +
            "\n";
  }
  return html;
}

}  // namespace

int ReportedZones(const VisitRecord& record) {
  const int left = ConfiguredZones(record.asLeft.system);
  return record.hasAsFound ? std::max(left, ConfiguredZones(record.asFound.system)) : left;
}

std::string VisitReportHtml(const VisitRecord& r) {
  const std::string site = FieldTextUtf8(r.asLeft.system.location());
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += Element("title", "Service report: " + site + ", node " + std::to_string(r.node) + ", " +
                               r.reportTime) +
          "\n";
  html += std::string("<style>") + kStyle + "</style>\n</head>\n<body>\n";
  html += Element("h1", "KVT service report: " + site) + "\n";
  html += Facts(r) + Changes(r) + SystemTable(r) + ZoneTable(r) + CalibrationTables(r) +
          Readings(r) + Charts(r) + Logs(r) + SessionLog(r);
  return html + "</body>\n</html>\n";
}

std::string DifferencesCsv(const std::vector<FieldDifference>& differences) {
  std::string csv = CsvLine({"where", "name", "label", "before", "after", "unit"});
  for (const FieldDifference& d : differences) {
    csv += CsvLine({d.where, d.name, d.label, d.before, d.after, d.unit});
  }
  return csv;
}
