// The named fields of the blocks a setup file holds, one table per block: each field's accessor
// name, its label as the overview or the edit window shows it, where its bytes lie, what kind of
// value they hold and how it is shown. The overview draws the system and status values from
// these tables; kvtctl prints, compares and writes every block through them. A byte of a block
// that no field covers is reserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/enumerations.h"

enum class FieldKind : uint8_t {
  Text,               // a code page 437 text up to its zero
  Unsigned,           // little-endian, 1 or 2 bytes
  Signed,             // little-endian, 1 or 2 bytes
  Float,              // single precision
  Ppm,                // a PPM float, shown as its TruncatedPpm integer
  Enumeration,        // unsigned, shown as its table's text
  SignedEnumeration,  // a signed byte, shown as its table's text
  ZoneNumber,         // a zone index 0–15, shown as the zone's number (index + 1)
  Stamp,              // a DigitStamp
  FaultFlags,         // the two faultBits bytes of a fault log entry
};

// What names the elements of a field that repeats.
enum class FieldElements : uint8_t {
  Single,    // no repetition
  Gas,       // element i is gas index i
  UserGas,   // element i is user gas i, gas index GAS_FIRST_USER + i
  LogEntry,  // element i is log entry i
};

// Who gives a field its value: the setup (what Send Setup writes and the monitor keeps), the
// monitor's measurement, or the monitor's firmware (its revision, whatever a setup file holds).
enum class FieldSource : uint8_t { Setting, Measured, Firmware };

struct BlockField {
  const char* name;   // the accessor's name
  const char* label;  // as shown, with its alignment blanks (and the overview's colon)
  uint16_t offset;    // of element 0
  uint8_t size;       // of one element
  FieldKind kind;
  const char* format = nullptr;      // numbers: the printf format of the value
  int width = 0;                     // the value's cells; 0: as long as its text
  const char* suffix = "";           // the fixed text after the cells (a unit)
  const TextTable* table = nullptr;  // enumerations
  FieldSource source = FieldSource::Setting;
  FieldElements elements = FieldElements::Single;
  uint8_t count = 1;   // elements
  uint8_t stride = 0;  // bytes from one element to the next
};

struct BlockFieldTable {
  const char* where;  // the block's name in reports: "system", "zone", …
  const BlockField* fields;
  int count;
  size_t blockSize;
};

// The system table in the overview's order.
enum SystemFieldIndex {
  SYSTEM_FIELD_REVISION,
  SYSTEM_FIELD_LOCATION,
  SYSTEM_FIELD_NODE,
  SYSTEM_FIELD_SERIAL_NUMBER,
  SYSTEM_FIELD_ZONES,
  SYSTEM_FIELD_REZERO_MODE,
  SYSTEM_FIELD_ZONE_HOLD,
  SYSTEM_FIELD_DETECT_LIMIT,
  SYSTEM_FIELD_AUDIBLE_ALARM,
  SYSTEM_FIELD_ACK_MODE,
  SYSTEM_FIELD_LOOP2_FACTOR,
  SYSTEM_FIELD_BAUD,
  SYSTEM_FIELD_STOP_BITS,
  SYSTEM_FIELD_SERVICE_TIME,
  SYSTEM_FIELD_COUNT
};

// The status table in the overview's order.
enum StatusFieldIndex {
  STATUS_FIELD_MODE,
  STATUS_FIELD_STATE,
  STATUS_FIELD_ACTIVE_ZONE,
  STATUS_FIELD_ALARMS,
  STATUS_FIELD_OPTION,
  STATUS_FIELD_FAULT_WORD,
  STATUS_FIELD_COUNT
};

// The zone table: the zone window's fields in its order, then the two only the overview shows.
enum ZoneFieldIndex {
  ZONE_FIELD_LOCATION,
  ZONE_FIELD_REFRIGERANT,
  ZONE_FIELD_ZONE_TEMP,
  ZONE_FIELD_CURRENT_PPM,
  ZONE_FIELD_PEAK_PPM,
  ZONE_FIELD_PEAK_TIME,
  ZONE_FIELD_DISTANCE,
  ZONE_FIELD_LOG_INTERVAL,
  ZONE_FIELD_LEAK_LEVEL,
  ZONE_FIELD_SPILL_LEVEL,
  ZONE_FIELD_EVAC_LEVEL,
  ZONE_FIELD_FLOW_OK,
  ZONE_FIELD_ALARM_STATE,
  ZONE_FIELD_COUNT
};

// In the sensor lines' order.
enum SensorFieldIndex {
  SENSOR_FIELD_DETECTOR,
  SENSOR_FIELD_NOISE,
  SENSOR_FIELD_DETECTOR_AVG,
  SENSOR_FIELD_ZERO,
  SENSOR_FIELD_ABSORBANCE,
  SENSOR_FIELD_UMOL_BENCH,
  SENSOR_FIELD_UMOL_AMBIENT,
  SENSOR_FIELD_PPM_BENCH,
  SENSOR_FIELD_PPM_STP,
  SENSOR_FIELD_ZERO_TEMP_BENCH,
  SENSOR_FIELD_ZERO_TEMP_BOX,
  SENSOR_FIELD_BENCH_TEMP,
  SENSOR_FIELD_BENCH_TEMP_VOLTS,
  SENSOR_FIELD_BOX_TEMP,
  SENSOR_FIELD_BOX_TEMP_VOLTS,
  SENSOR_FIELD_PRESSURE,
  SENSOR_FIELD_PRESSURE_VOLTS,
  SENSOR_FIELD_VACUUM,
  SENSOR_FIELD_AMBIENT,
  SENSOR_FIELD_COUNT
};

extern const BlockFieldTable SYSTEM_FIELD_TABLE;     // SystemParams
extern const BlockFieldTable STATUS_FIELD_TABLE;     // StatusBlock
extern const BlockFieldTable ZONE_FIELD_TABLE;       // one ZoneParams record
extern const BlockFieldTable CAL_FIELD_TABLE;        // CalTable
extern const BlockFieldTable FAULT_LOG_FIELD_TABLE;  // FaultLog
extern const BlockFieldTable SENSOR_FIELD_TABLE;     // SensorData

// A value the monitor gives itself (Measured or Firmware): no part of a setup that is sent.
bool MonitorOwnsField(const BlockField& field);

// The first byte of element (0 … count − 1) of field in block.
const uint8_t* FieldBytes(const BlockField& field, const uint8_t* block, int element = 0);
// The stored number of an integer kind (Unsigned, Signed, the enumerations, ZoneNumber: the
// index, FaultFlags: byte 0 | byte 1 << 8); 0 for the other kinds.
long FieldInteger(const BlockField& field, const uint8_t* block, int element = 0);
// The float of a Float or Ppm field; 0 for the other kinds.
float FieldFloat(const BlockField& field, const uint8_t* block, int element = 0);

// The value as the overview or the edit window writes it: its cells (exactly width of them when
// width is set: a text cut, a number too long as '*'s) and then the suffix. Texts stay in code
// page 437.
std::string FieldCells(const BlockField& field, const uint8_t* block, int element = 0);
// FieldCells without the trailing blanks.
std::string FieldText(const BlockField& field, const uint8_t* block, int element = 0);

// The label without its alignment blanks and colon, with the element it names before it:
// "ZONE HOLD", "NH3 CAL FACTOR", "NEW GAS1 CURVE", "ENTRY 03 TIME".
std::string FieldLabel(const BlockField& field, int element = 0);
// The accessor's name, with the element's index for a field that repeats: "calFactor[8]".
std::string FieldName(const BlockField& field, int element = 0);
