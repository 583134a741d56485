/*
 * Constant tables describe where each field of a block lies and how it is shown, and a few
 * functions interpret those rows against a raw block. FieldBytes finds an element, FieldInteger
 * and FieldFloat decode it, FieldCells formats it by kind and FieldText trims the result;
 * FieldLabel and FieldName build the words that go with it. Nothing here keeps state or knows a
 * block's length at run time, so the caller must pass a complete block of the type the field's
 * table describes.
 */
#include "model/block_fields.h"

#include <cstdio>
#include <iterator>

#include "model/blocks.h"
#include "model/byte_fields.h"
#include "model/cell_text.h"
#include "model/digit_stamp.h"
#include "model/form_labels.h"
#include "model/gas_table.h"
#include "model/log_texts.h"

namespace {

using K = FieldKind;
using E = FieldElements;
// Keeps the rows short. A row that leaves the source out falls back to Setting and so counts as
// part of a setup that is sent.
constexpr FieldSource M = FieldSource::Measured;

// In the overview's order, with its labels, formats, cells and units.
const BlockField kSystemFields[] = {
    {"firmwareRevision", "REV", 2, 4, K::Float, "%4.2f", 4, "", nullptr, FieldSource::Firmware},
    {"location", "     LOCATION:", 9, TEXT_FIELD_SIZE, K::Text, nullptr, 12, " "},
    {"nodeAddress", "         NODE:", 8, 1, K::Unsigned, "%02u", 2, " "},
    {"serialNumber", "           SN:", 6, 2, K::Unsigned, "%05u", 5, " "},
    {"zoneCount", "      # ZONES:", 25, 1, K::Unsigned, "%02u", 2, " "},
    {"rezeroMode", "  REZERO MODE:", 39, 1, K::Enumeration, nullptr, 12, " ", &REZERO_MODE_TABLE},
    {"zoneHoldMinutes", "    ZONE HOLD:", 40, 2, K::Unsigned, "%03u", 3, " min"},
    {"detectLimitPpm", " DETECT LIMIT:", 42, 1, K::Unsigned, "%02u", 2, "PPM "},
    {"audibleAlarm", "AUDIBLE ALARM:", 23, 1, K::SignedEnumeration, nullptr, 12, " ",
     &AUDIBLE_ALARM_TABLE},
    {"alarmAckMode", "ALRM ACK MODE:", 24, 1, K::Enumeration, nullptr, 6, " ", &ACK_MODE_TABLE},
    {"loop2Factor", "LOOP 2 FACTOR:", 44, 4, K::Float, "%06.4f", 6, "ma/PPM "},
    {"rs485BaudIndex", "   RS485 BAUD:", 50, 2, K::Enumeration, nullptr, 8, " ", &BAUD_TABLE},
    {"stopBits", "  # STOP BITS:", 22, 1, K::Unsigned, "%1u", 1, " "},
    {"serviceTimeMinutes", " SERVICE TIME:", 48, 2, K::Unsigned, "%03u", 3, " min "},
};
// This checks only the number of rows. Two swapped rows still compile, so the order must be kept
// in step with SystemFieldIndex by hand.
static_assert(std::size(kSystemFields) == SYSTEM_FIELD_COUNT);

// Every row is Measured, so MonitorOwnsField holds for the whole status block.
const BlockField kStatusFields[] = {
    {"mode", "         MODE:", 0, 1, K::Enumeration, nullptr, 14, "", &MONITOR_MODE_TABLE, M},
    {"state", "        STATE:", 1, 1, K::Enumeration, nullptr, 14, "", &MONITOR_STATE_TABLE, M},
    {"activeZone", "  ACTIVE ZONE:", 3, 1, K::ZoneNumber, "%02u", 2, "", nullptr, M},
    {"alarms", "ALARMS:", 5, 1, K::Unsigned, "%02u", 2, "", nullptr, M},
    {"analogOption", "4-20mA OPTION:", 7, 1, K::Enumeration, nullptr, 14, "", &OPTION_STATE_TABLE,
     M},
    // Left-aligned hexadecimal.
    {"faultWord", "   FAULT WORD:", 8, 2, K::Unsigned, "%x", 4, "", nullptr, M},
};
static_assert(std::size(kStatusFields) == STATUS_FIELD_COUNT);

// With the zone window's formats; flowOk and alarmState as the overview heads them.
const BlockField kZoneFields[] = {
    {"location", ZONE_FORM_LABELS[ZONE_ITEM_LOCATION], 0, TEXT_FIELD_SIZE, K::Text, nullptr, 12},
    {"refrigerant", ZONE_FORM_LABELS[ZONE_ITEM_REFRIGERANT], 14, 1, K::Enumeration, nullptr, 12, "",
     &GAS_TABLE},
    {"zoneTempC", ZONE_FORM_LABELS[ZONE_ITEM_ZONE_TEMP], 17, 2, K::Signed, "%02d"},
    {"currentPpm", ZONE_FORM_LABELS[ZONE_ITEM_CURRENT_PPM], 23, 4, K::Ppm, "%04u", 0, "", nullptr,
     M},
    // Left-aligned, blank-padded to four ("%-04u": the zero flag gives way to the minus).
    {"peakPpm", ZONE_FORM_LABELS[ZONE_ITEM_PEAK_PPM], 35, 2, K::Unsigned, "%-4u", 0, "", nullptr,
     M},
    {"peakTime", ZONE_FORM_LABELS[ZONE_ITEM_PEAK_TIME], 37, DIGIT_STAMP_SIZE, K::Stamp, nullptr, 0,
     "", nullptr, M},
    {"distanceFeet", ZONE_FORM_LABELS[ZONE_ITEM_DISTANCE], 15, 2, K::Unsigned, "%03u ft"},
    {"logIntervalMinutes", ZONE_FORM_LABELS[ZONE_ITEM_LOG_INTERVAL], 76, 2, K::Unsigned,
     "%04u min"},
    {"leakLevelPpm", ZONE_FORM_LABELS[ZONE_ITEM_LEAK_LEVEL], 29, 2, K::Unsigned, "%03u PPM"},
    {"spillLevelPpm", ZONE_FORM_LABELS[ZONE_ITEM_SPILL_LEVEL], 31, 2, K::Unsigned, "%03u PPM"},
    {"evacLevelPpm", ZONE_FORM_LABELS[ZONE_ITEM_EVAC_LEVEL], 33, 2, K::Unsigned, "%03u PPM"},
    {"flowOk", "FLOW OK", 13, 1, K::Unsigned, "%u", 0, "", nullptr, M},
    {"alarmState", "ALARM", 28, 1, K::Enumeration, nullptr, 0, "", &ALARM_STATE_TABLE, M},
};
static_assert(std::size(kZoneFields) == ZONE_FIELD_COUNT);

// With the calibration window's formats.
const BlockField kCalFields[] = {
    {"calFactor", CAL_FORM_LABELS[CAL_ITEM_CAL_FACTOR], 0, 4, K::Float, "%-6.4f", 0, "", nullptr,
     FieldSource::Setting, E::Gas, CAL_FACTOR_COUNT, 4},
    {"userGasCurve", CAL_FORM_LABELS[CAL_ITEM_CURVE], 132, 1, K::Enumeration, nullptr, 0, "",
     &GAS_TABLE, FieldSource::Setting, E::UserGas, USER_GAS_COUNT, 1},
    {"userGasName", CAL_FORM_LABELS[CAL_ITEM_GAS_NAME], 135, TEXT_FIELD_SIZE, K::Text, nullptr, 0,
     "", nullptr, FieldSource::Setting, E::UserGas, USER_GAS_COUNT, TEXT_FIELD_SIZE},
};

// Bits and times lie in two separate arrays: entry 3 has its bits at 0 + 3 * 2 = 6 and its time at
// 40 + 3 * LOG_STAMP_SLOT. No index enum goes with this table, hence no count check.
const BlockField kFaultLogFields[] = {
    {"faultBits", "FAULTS", 0, 2, K::FaultFlags, nullptr, 0, "", nullptr, M, E::LogEntry,
     LOG_ENTRY_COUNT, 2},
    {"faultTime", "TIME", 40, DIGIT_STAMP_SIZE, K::Stamp, nullptr, 0, "", nullptr, M, E::LogEntry,
     LOG_ENTRY_COUNT, LOG_STAMP_SLOT},
    {"currentEntry", "CURRENT ENTRY", 300, 1, K::Unsigned, "%u", 0, "", nullptr, M},
};

// With the sensor lines' formats.
const BlockField kSensorFields[] = {
    {"detectorVpp", "DETECTOR", 42, 4, K::Float, "%06.4f", 0, "", nullptr, M},
    {"noiseVpp", "NOISE", 54, 4, K::Float, "%06.4f", 0, "", nullptr, M},
    {"detectorAvgVpp", "DETECTOR AVE", 46, 4, K::Float, "%06.4f", 0, "", nullptr, M},
    {"zeroVpp", "ZERO", 50, 4, K::Float, "%06.4f", 0, "", nullptr, M},
    {"avgAbsorbance", "AVE AU", 62, 4, K::Float, "%07.5f", 0, "", nullptr, M},
    {"umolPerLitreBench", "UMOLES/L B", 74, 4, K::Float, "%+06.3f", 0, "", nullptr, M},
    {"umolPerLitreAmbient", "UMOLES/L AMB", 78, 4, K::Float, "%+06.3f", 0, "", nullptr, M},
    {"ppmBench", "PPM B", 66, 4, K::Float, "%+06.1f", 0, "", nullptr, M},
    {"ppmStp", "PPM STP", 70, 4, K::Float, "%+06.1f", 0, "", nullptr, M},
    {"zeroTempBenchC", "ZERO T BENCH", 32, 4, K::Float, "%05.2f", 0, "", nullptr, M},
    {"zeroTempBoxC", "ZERO T BOX", 36, 4, K::Float, "%05.2f", 0, "", nullptr, M},
    {"benchTempC", "BENCH T", 24, 4, K::Float, "%05.2f", 0, "", nullptr, M},
    {"benchTempVolts", "BENCH T V", 28, 4, K::Float, "%05.3f", 0, "", nullptr, M},
    {"boxTempC", "BOX T", 16, 4, K::Float, "%05.2f", 0, "", nullptr, M},
    {"boxTempVolts", "BOX T V", 20, 4, K::Float, "%05.3f", 0, "", nullptr, M},
    {"benchPressurePsia", "PRESSURE", 0, 4, K::Float, "%05.2f", 0, "", nullptr, M},
    {"pressureSensorVolts", "PRESSURE V", 4, 4, K::Float, "%05.3f", 0, "", nullptr, M},
    {"vacuumPsia", "VACUUM", 8, 4, K::Float, "%05.2f", 0, "", nullptr, M},
    {"ambientPsia", "AMBIENT", 12, 4, K::Float, "%05.2f", 0, "", nullptr, M},
};
// The rows follow the display order, not the byte order: the first row lies at offset 42, while
// offset 0 belongs to benchPressurePsia.
static_assert(std::size(kSensorFields) == SENSOR_FIELD_COUNT);

// N is deduced from the array, so a table's count follows its rows by itself; the block size has
// to be given.
template <size_t N>
constexpr BlockFieldTable Table(const char* where, const BlockField (&fields)[N], size_t size) {
  return BlockFieldTable{where, fields, static_cast<int>(N), size};
}

// Texts and enumerations are cut to their cells, numbers that do not fit show as '*'s.
std::string TextInCells(const BlockField& field, const std::string& text) {
  return field.width > 0 ? TextCells(field.width, text) : text;
}

// Value must be what the row's conversion expects: unsigned for %u and %x, int for %d, double for
// %f. The compiler's check is switched off below, so a mismatch would go unnoticed.
template <class Value>
std::string NumberInCells(const BlockField& field, Value value) {
  // A row without a format gives an empty string here instead of passing a null pointer on.
  const char* format = field.format ? field.format : "";
  // The formats come from the tables above and take one value of Value's kind.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return field.width > 0 ? FormattedCells(field.width, format, value)
                         : FormattedText(format, value);
#pragma GCC diagnostic pop
}

}  // namespace

// A const at namespace scope is local to its file by default; the extern declarations in the
// header give these tables external linkage.
const BlockFieldTable SYSTEM_FIELD_TABLE = Table("system", kSystemFields, SYSTEM_PARAMS_SIZE);
const BlockFieldTable STATUS_FIELD_TABLE = Table("status", kStatusFields, STATUS_BLOCK_SIZE);
// The offsets count from the start of one zone record, so the block passed with these fields is
// that zone's record.
const BlockFieldTable ZONE_FIELD_TABLE = Table("zone", kZoneFields, ZONE_PARAMS_SIZE);
const BlockFieldTable CAL_FIELD_TABLE = Table("calibration", kCalFields, CAL_TABLE_SIZE);
const BlockFieldTable FAULT_LOG_FIELD_TABLE = Table("fault log", kFaultLogFields, FAULT_LOG_SIZE);
const BlockFieldTable SENSOR_FIELD_TABLE = Table("sensors", kSensorFields, SENSOR_DATA_SIZE);

// Testing against Setting means that a source added later counts as the monitor's own until this
// line changes.
bool MonitorOwnsField(const BlockField& field) { return field.source != FieldSource::Setting; }

const uint8_t* FieldBytes(const BlockField& field, const uint8_t* block, int element) {
  // An element out of range reads element 0, so a wrong index never leads past the field.
  if (element < 0 || element >= field.count) element = 0;
  // For calFactor[8] this is 0 + 4 * 8 = byte 32. A single field has stride 0 and stays at its
  // offset.
  return block + field.offset + static_cast<size_t>(field.stride) * static_cast<size_t>(element);
}

long FieldInteger(const BlockField& field, const uint8_t* block, int element) {
  const uint8_t* p = FieldBytes(field, block, element);
  switch (field.kind) {
    case K::Unsigned:
    case K::Enumeration:
    case K::ZoneNumber:
    case K::FaultFlags:
      // Any size other than 1 is read as two bytes, low byte first: 34 12 gives 0x1234.
      return field.size == 1 ? p[0] : LoadU16(p);
    case K::Signed:
    case K::SignedEnumeration:
      // The cast restores the sign of a single byte: 0xFF becomes -1 rather than 255, which is the
      // value the text table is then searched with.
      return field.size == 1 ? static_cast<int8_t>(p[0]) : LoadI16(p);
    default:
      return 0;
  }
}

float FieldFloat(const BlockField& field, const uint8_t* block, int element) {
  // The row's size is not consulted: four bytes are always read for these two kinds.
  return field.kind == K::Float || field.kind == K::Ppm ? LoadF32(FieldBytes(field, block, element))
                                                        : 0.0f;
}

std::string FieldCells(const BlockField& field, const uint8_t* block, int element) {
  const uint8_t* p = FieldBytes(field, block, element);
  std::string cells;
  // There is no default case, so a kind without a case of its own would yield empty cells followed
  // by the suffix.
  switch (field.kind) {
    case K::Text:
      cells = TextInCells(field, LoadText(p, field.size));
      break;
    case K::Unsigned:
      cells = NumberInCells(field, static_cast<unsigned>(FieldInteger(field, block, element)));
      break;
    case K::ZoneNumber:
      // The sum is taken in unsigned, so a stored 255 becomes 256 and not 0; in activeZone's two
      // cells that shows as '*'s. FieldInteger still returns the index without the 1.
      cells = NumberInCells(field, static_cast<unsigned>(FieldInteger(field, block, element)) + 1u);
      break;
    case K::Signed:
      cells = NumberInCells(field, static_cast<int>(FieldInteger(field, block, element)));
      break;
    case K::Float:
      // The %f formats take a double, so the float is widened before the template deduces Value.
      cells = NumberInCells(field, static_cast<double>(LoadF32(p)));
      break;
    case K::Ppm:
      // The fraction is dropped and only the low 16 bits remain: 12.9 shows as 0012, 70000 as 4464
      // and -1.5 as 65535. A NaN shows as 0000.
      cells = NumberInCells(field, static_cast<unsigned>(TruncatedPpm(LoadF32(p))));
      break;
    case K::Enumeration:
    case K::SignedEnumeration:
      // The table is dereferenced unchecked, so each enumeration row must name one.
      cells = TextInCells(field, TableText(*field.table, FieldInteger(field, block, element)));
      break;
    case K::Stamp:
      cells = TextInCells(field, DigitStampText(LoadDigitStamp(p)));
      break;
    case K::FaultFlags: {
      // The raw bytes come first, in stored order, so bits without a text can still be read.
      // FieldInteger puts byte 1 in the high half, so bytes 01 02 print as "01 02" but give
      // 0x0201.
      std::string text = FormattedText("%02X %02X", unsigned{p[0]}, unsigned{p[1]});
      const std::vector<std::string> faults = FaultTexts(p[0], p[1]);
      // The first text opens the parenthesis and the later ones follow a comma; without texts the
      // two hex bytes stand alone, with no brackets.
      for (size_t i = 0; i < faults.size(); ++i) text += (i == 0 ? " (" : ", ") + faults[i];
      if (!faults.empty()) text += ")";
      cells = TextInCells(field, text);
      break;
    }
  }
  // The suffix stands outside the width and is not cut: a zoneHoldMinutes of 15 gives "015" and
  // then " min", seven characters for a width of 3.
  return cells + field.suffix;
}

std::string FieldText(const BlockField& field, const uint8_t* block, int element) {
  // Blanks at the end of the suffix go too: a serviceTimeMinutes of 30 gives "030 min".
  return TrimmedRight(FieldCells(field, block, element));
}

// The element is used as given, without FieldBytes' fallback to 0, so the caller keeps it below
// the field's count for label and value to agree.
std::string FieldLabel(const BlockField& field, int element) {
  const std::string label = TrimmedLabel(field.label);
  switch (field.elements) {
    case E::Single:
      return label;
    case E::Gas:
      return std::string(GasName(element)) + " " + label;
    case E::UserGas:
      // User gases are counted from 0 in their own arrays, but GasName takes an index over all
      // gases, hence the shift.
      return std::string(GasName(GAS_FIRST_USER + element)) + " " + label;
    case E::LogEntry:
      // Entries are numbered from 0, as they are stored, and the blank at the end of the format
      // separates the number from the label.
      return FormattedText("ENTRY %02d ", element) + label;
  }
  // Reached only when elements holds none of the enumerators; the function still needs a value to
  // return.
  return label;
}

std::string FieldName(const BlockField& field, int element) {
  // A single field ignores the element, so its name is the bare accessor, such as "location",
  // while a repeating one has its index even for element 0: "userGasName[0]".
  if (field.elements == E::Single) return field.name;
  return FormattedText("%s[%d]", field.name, element);
}
