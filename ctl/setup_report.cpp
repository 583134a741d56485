#include "ctl/setup_report.h"

#include <algorithm>
#include <vector>

#include "ctl/block_json.h"
#include "ctl/json_writer.h"
#include "ctl/report_lines.h"
#include "model/block_fields.h"
#include "model/cell_text.h"
#include "model/form_labels.h"
#include "model/gas_table.h"
#include "model/overview_texts.h"

namespace {

// The overview's labels stand right-aligned with their colon in the 14th column.
constexpr int kLabelWidth = 14;

void AddFieldLines(ReportLines& lines, const BlockFieldTable& table, const uint8_t* block) {
  for (int i = 0; i < table.count; ++i) {
    const BlockField& field = table.fields[i];
    lines.Add(FormattedText("%*s ", kLabelWidth, (FieldLabel(field) + ":").c_str()) +
              FieldText(field, block));
  }
}

// The cells of a row, one blank between them as the table's vertical lines stand.
std::string Row(const std::vector<std::string>& cells) {
  std::string row;
  for (size_t i = 0; i < cells.size(); ++i) row += (i ? " " : "") + cells[i];
  return row;
}

// The calibration window's label as a column heading; width 0 for the last column.
std::string CalHeading(CalFormItem item, int width) {
  const std::string heading = TrimmedLabel(CAL_FORM_LABELS[item]);
  return width > 0 ? TextCells(width, heading) : heading;
}

}  // namespace

int ConfiguredZones(const SystemParams& system) {
  return std::min<int>(system.zoneCount(), ZONE_COUNT);
}

std::string OverviewText(const DeviceBlocks& image) {
  ReportLines lines;
  AddFieldLines(lines, SYSTEM_FIELD_TABLE, image.system.bytes);
  lines.Add("");
  lines.Add(TrimmedLabel(OVERVIEW_STATUS_TITLE));
  AddFieldLines(lines, STATUS_FIELD_TABLE, image.status.bytes);
  lines.Add("");
  std::vector<std::string> headings;
  for (const ZoneColumnText& column : ZONE_COLUMNS) {
    headings.push_back(TextCells(column.width, column.heading));
  }
  lines.Add(Row(headings));
  for (int zone = 0; zone < ConfiguredZones(image.system); ++zone) {
    std::vector<std::string> cells;
    for (int column = 0; column < ZONE_COLUMN_COUNT; ++column) {
      cells.push_back(ZoneCellText(image.zones[zone], zone, static_cast<ZoneColumn>(column)));
    }
    lines.Add(Row(cells));
  }
  return lines.Text();
}

std::string CalibrationText(const CalTable& cal) {
  const BlockField& factor = CAL_FIELD_TABLE.fields[0];
  const BlockField& curve = CAL_FIELD_TABLE.fields[1];
  const BlockField& name = CAL_FIELD_TABLE.fields[2];
  constexpr int kGasWidth = 12, kFactorWidth = 10, kNameWidth = 12;
  ReportLines lines;
  lines.Add(CAL_WINDOW_TITLE);
  lines.Add(Row({CalHeading(CAL_ITEM_REFRIGERANT, kGasWidth),
                 CalHeading(CAL_ITEM_CAL_FACTOR, kFactorWidth),
                 CalHeading(CAL_ITEM_GAS_NAME, kNameWidth), CalHeading(CAL_ITEM_CURVE, 0)}));
  for (int gas = 0; gas < CAL_FACTOR_COUNT; ++gas) {
    std::vector<std::string> cells = {TextCells(kGasWidth, GasName(gas)),
                                      TextCells(kFactorWidth, FieldText(factor, cal.bytes, gas))};
    const int user = gas - GAS_FIRST_USER;
    if (user >= 0 && user < USER_GAS_COUNT) {
      cells.push_back(TextCells(kNameWidth, FieldText(name, cal.bytes, user)));
      cells.push_back(FieldText(curve, cal.bytes, user));
    }
    lines.Add(Row(cells));
  }
  return lines.Text();
}

std::string OverviewJson(const DeviceBlocks& image, bool withCalibration) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Key("system");
  json.BeginObject();
  WriteBlockMembers(json, SYSTEM_FIELD_TABLE, image.system.bytes);
  json.EndObject();
  json.Key("status");
  json.BeginObject();
  WriteBlockMembers(json, STATUS_FIELD_TABLE, image.status.bytes);
  json.EndObject();
  json.Key("zones");
  json.BeginArray();
  for (int zone = 0; zone < ConfiguredZones(image.system); ++zone) {
    json.BeginObject();
    json.Member("zone", zone + 1);
    WriteBlockMembers(json, ZONE_FIELD_TABLE, image.zones[zone].bytes);
    json.EndObject();
  }
  json.EndArray();
  if (withCalibration) {
    json.Key("calibration");
    json.BeginObject();
    WriteBlockMembers(json, CAL_FIELD_TABLE, image.cal.bytes);
    json.EndObject();
  }
  json.EndObject();
  json.Finish();
  return out;
}
