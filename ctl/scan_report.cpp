#include "ctl/scan_report.h"

#include <cstdio>

#include "ctl/field_text.h"
#include "ctl/json_writer.h"
#include "ctl/text_columns.h"

std::string ScanText(const std::vector<ScanAnswer>& answers) {
  std::vector<std::vector<std::string>> rows = {{"NODE", "LOCATION", "REVISION", "ZONES"}};
  for (const ScanAnswer& a : answers) {
    if (!a.error.empty()) {
      rows.push_back({std::to_string(a.node), "system block not read: " + a.error, "-", "-"});
      continue;
    }
    char revision[48];
    std::snprintf(revision, sizeof revision, "%.2f", static_cast<double>(a.revision));
    rows.push_back(
        {std::to_string(a.node), FieldTextUtf8(a.location), revision, std::to_string(a.zoneCount)});
  }
  return AlignedColumns(rows);
}

std::string ScanJson(const std::vector<ScanAnswer>& answers) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Key("nodes");
  json.BeginArray();
  for (const ScanAnswer& a : answers) {
    json.BeginObject();
    json.Member("nodeAddress", a.node);
    if (!a.error.empty()) {
      json.Member("error", a.error);
      json.EndObject();
      continue;
    }
    json.Member("location", FieldTextUtf8(a.location));
    json.Member("firmwareRevision", a.revision);
    json.Member("zoneCount", a.zoneCount);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
  return out;
}
