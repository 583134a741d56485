#include "model/overview_texts.h"

#include "model/cell_text.h"
#include "model/enumerations.h"
#include "model/gas_table.h"

std::string ZoneNumberText(int zone) { return FormattedCells(2, "%02d", zone + 1); }

std::string ZoneCellText(const ZoneParams& z, int zone, ZoneColumn column) {
  const int width = column >= 0 && column < ZONE_COLUMN_COUNT ? ZONE_COLUMNS[column].width : 0;
  switch (column) {
    case ZONE_COLUMN_NUMBER:
      return ZoneNumberText(zone);
    case ZONE_COLUMN_LOCATION:
      return TextCells(width, z.flowOk() != 0 ? z.location() : NO_FLOW_TEXT);
    case ZONE_COLUMN_ALARM:
      return TextCells(width, AlarmStateText(z.alarmState()));
    case ZONE_COLUMN_PPM:
      return FormattedCells(width, "%04u", unsigned{TruncatedPpm(z.currentPpm())});
    case ZONE_COLUMN_PEAK:
      return FormattedCells(width, "%04u", unsigned{z.peakPpm()});
    case ZONE_COLUMN_TYPE:
      return TextCells(width, GasName(z.refrigerant()));
    case ZONE_COLUMN_COUNT:
      break;
  }
  return {};
}
