#include "ctl/watch_rows.h"

#include <cmath>

#include "ctl/csv_text.h"
#include "ctl/field_text.h"
#include "ctl/json_writer.h"
#include "ctl/setup_report.h"
#include "model/enumerations.h"
#include "model/gas_table.h"
#include "pc/clock.h"

namespace {

const char* const kColumns[] = {"time",  "port",       "node", "site",  "zone",
                                "location", "gas",     "ppm",  "alarmState", "flow",
                                "mode",  "state",      "faultWord", "error"};

// An enumeration's text; a value its table does not have as its number.
std::string EnumerationText(const TextTable& table, unsigned value) {
  if (value < static_cast<unsigned>(table.count)) return table.texts[value];
  return std::to_string(value);
}

const char* FlowText(bool ok) { return ok ? "OK" : "NO FLOW"; }

}  // namespace

std::vector<WatchRow> WatchZoneRows(const DeviceBlocks& image, int64_t utcMs,
                                    const std::string& port, int node) {
  std::vector<WatchRow> rows;
  const StatusBlock& status = image.status;
  const std::string site = FieldTextUtf8(image.system.location());
  for (int z = 0; z < ConfiguredZones(image.system); ++z) {
    const ZoneParams& zone = image.zones[z];
    WatchRow row;
    row.utcMs = utcMs;
    row.port = port;
    row.node = node;
    row.site = site;
    row.zone = z + 1;
    row.location = FieldTextUtf8(zone.location());
    row.gas = GasName(zone.refrigerant());
    row.ppm = zone.currentPpm();
    row.alarmState = zone.alarmState();
    row.flowOk = zone.flowOk() != 0;
    row.mode = status.mode();
    row.state = status.state();
    row.faultWord = status.faultWord();
    rows.push_back(std::move(row));
  }
  return rows;
}

WatchRow WatchErrorRow(int64_t utcMs, const std::string& port, int node, const std::string& error) {
  WatchRow row;
  row.utcMs = utcMs;
  row.port = port;
  row.node = node;
  row.error = error;
  return row;
}

std::string WatchCsvHeader() {
  return CsvLine(std::vector<std::string>(std::begin(kColumns), std::end(kColumns)));
}

std::string WatchCsvLine(const WatchRow& row) {
  std::vector<std::string> fields = {pc::UtcIsoText(row.utcMs), row.port, std::to_string(row.node)};
  if (!row.error.empty()) {
    fields.resize(std::size(kColumns) - 1);
    fields.push_back(row.error);
    return CsvLine(fields);
  }
  fields.insert(fields.end(),
                {row.site, std::to_string(row.zone), row.location, row.gas,
                 std::isfinite(row.ppm) ? ShortestFloatText(row.ppm) : std::string(),
                 EnumerationText(ALARM_STATE_TABLE, row.alarmState), FlowText(row.flowOk),
                 EnumerationText(MONITOR_MODE_TABLE, row.mode),
                 EnumerationText(MONITOR_STATE_TABLE, row.state), std::to_string(row.faultWord),
                 std::string()});
  return CsvLine(fields);
}

std::string WatchJsonLine(const WatchRow& row) {
  std::string out;
  JsonWriter json(&out, JsonWriter::Layout::ONE_LINE);
  json.BeginObject();
  json.Member("time", pc::UtcIsoText(row.utcMs));
  json.Member("port", row.port);
  json.Member("node", row.node);
  const bool read = row.error.empty();
  const auto text = [&](const char* name, const std::string& value) {
    json.Key(name);
    read ? json.String(value) : json.Null();
  };
  const auto number = [&](const char* name, int64_t value) {
    json.Key(name);
    read ? json.Integer(value) : json.Null();
  };
  text("site", row.site);
  number("zone", row.zone);
  text("location", row.location);
  text("gas", row.gas);
  json.Key("ppm");
  read ? json.Float(row.ppm) : json.Null();
  text("alarmState", EnumerationText(ALARM_STATE_TABLE, row.alarmState));
  number("alarmStateValue", row.alarmState);
  text("flow", FlowText(row.flowOk));
  text("mode", EnumerationText(MONITOR_MODE_TABLE, row.mode));
  number("modeValue", row.mode);
  text("state", EnumerationText(MONITOR_STATE_TABLE, row.state));
  number("stateValue", row.state);
  number("faultWord", row.faultWord);
  json.Key("error");
  read ? json.Null() : json.String(row.error);
  json.EndObject();
  json.Finish();
  return out;
}
