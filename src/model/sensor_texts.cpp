#include "model/sensor_texts.h"

#include "model/block_fields.h"

namespace {

// A line: its lead text, one or two readings and the texts after them (NONE: no second one).
constexpr int NONE = -1;
struct SensorLine {
  const char* lead;
  int first;
  const char* middle;
  int second;
  const char* tail;
};

constexpr SensorLine kLines[SENSOR_LINE_COUNT] = {
    {" DETECTOR=", SENSOR_FIELD_DETECTOR, " VPKPK NOISE=", SENSOR_FIELD_NOISE, ""},
    {" DETECTOR=", SENSOR_FIELD_DETECTOR_AVG, " VPKPK AVE", NONE, ""},
    {"     ZERO=", SENSOR_FIELD_ZERO, " VPKPK", NONE, ""},
    {"   AVE AU=", SENSOR_FIELD_ABSORBANCE, "", NONE, ""},
    {" UMOLES/L=", SENSOR_FIELD_UMOL_BENCH, "B ", SENSOR_FIELD_UMOL_AMBIENT, "AMB"},
    {"      PPM=", SENSOR_FIELD_PPM_BENCH, "B ", SENSOR_FIELD_PPM_STP, "STP"},
    {"   ZERO T=", SENSOR_FIELD_ZERO_TEMP_BENCH, "C BENCH", NONE, ""},
    {"   ZERO T=", SENSOR_FIELD_ZERO_TEMP_BOX, "C BOX", NONE, ""},
    {"  BENCH T=", SENSOR_FIELD_BENCH_TEMP, "C    ", SENSOR_FIELD_BENCH_TEMP_VOLTS, "V"},
    {"    BOX T=", SENSOR_FIELD_BOX_TEMP, "C    ", SENSOR_FIELD_BOX_TEMP_VOLTS, "V"},
    {" PRESSURE=", SENSOR_FIELD_PRESSURE, "PSIA ", SENSOR_FIELD_PRESSURE_VOLTS, "V"},
    {"   VACUUM=", SENSOR_FIELD_VACUUM, "PSIA", NONE, ""},
    {"  AMBIENT=", SENSOR_FIELD_AMBIENT, "PSIA", NONE, ""},
};

std::string Reading(const SensorData& sensors, int field) {
  return FieldCells(SENSOR_FIELD_TABLE.fields[field], sensors.bytes);
}

}  // namespace

std::string SensorLineText(const SensorData& sensors, int line) {
  if (line < 0 || line >= SENSOR_LINE_COUNT) return {};
  const SensorLine& l = kLines[line];
  std::string text = l.lead + Reading(sensors, l.first) + l.middle;
  if (l.second != NONE) text += Reading(sensors, l.second) + l.tail;
  return text;
}
