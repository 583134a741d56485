/*
 * Checks the field tables, which describe where each value lies in a block and how it is shown,
 * against the blocks' own accessors. A block is filled with a byte pattern, then each field is
 * read once through its table entry and once through the accessor of the same name, and the two
 * must agree. The same pass marks the bytes each field takes up, so that overlapping fields and
 * fields outside the block fail. Repeated fields, labels and the text for display have tests of
 * their own further down.
 */
#include "model/block_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/blocks.h"
#include "model/digit_stamp.h"

namespace {

// Every byte of a block different from its neighbours.
template <class Block>
Block Patterned() {
  // The bytes run 11, 48, 85 and so on, and a value comes back only after 256 bytes because 37 is
  // odd. A field read at a slightly wrong offset therefore gives a different value.
  Block block;
  for (size_t i = 0; i < sizeof block.bytes; ++i)
    block.bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return block;
}

// A field's value as a number, whatever its kind: what the table reads at its offset.
double TableValue(const BlockField& field, const uint8_t* block, int element = 0) {
  // Ppm fields are stored as floats too, so both kinds go through FieldFloat; the integer reader
  // would return something else for the same bytes. Widening a float to double is exact, which
  // lets the callers compare with EXPECT_EQ.
  if (field.kind == FieldKind::Float || field.kind == FieldKind::Ppm) {
    return FieldFloat(field, block, element);
  }
  return static_cast<double>(FieldInteger(field, block, element));
}

// Numbers holds the accessors compared by value, others those compared by their display text. The
// loop runs over the table, so a field added there fails until an accessor is listed under its
// name. Coverage takes in all elements of a repeated field, while values are compared for the
// first element only. The function returns void because the ASSERT macros need that; a failed one
// leaves this helper, not the calling test.
template <class Block>
void ExpectTableMatchesAccessors(
    const BlockFieldTable& table,
    const std::map<std::string, std::function<double(const Block&)>>& numbers,
    const std::map<std::string, std::function<std::string(const Block&)>>& others) {
  const Block block = Patterned<Block>();
  EXPECT_EQ(table.blockSize, sizeof block.bytes);
  std::vector<bool> covered(sizeof block.bytes, false);
  for (int i = 0; i < table.count; ++i) {
    const BlockField& field = table.fields[i];
    SCOPED_TRACE(field.name);
    for (int e = 0; e < field.count; ++e) {
      for (size_t b = 0; b < field.size; ++b) {
        // The offset is unsigned, so a field that began before the block would wrap to a huge
        // number and fail the bounds check too. That check comes first because covered is indexed
        // with the result.
        const size_t at = FieldBytes(field, block.bytes, e) - block.bytes + b;
        ASSERT_LT(at, covered.size());
        EXPECT_FALSE(covered[at]) << "byte " << at << " in two fields";
        covered[at] = true;
      }
    }
    if (numbers.count(field.name)) {
      const double expected = numbers.at(field.name)(block);
      const double got = TableValue(field, block.bytes);
      // The pattern can happen to form a NaN, which is unequal even to itself, so the two readings
      // are then only required to be NaN both.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_EQ(got, expected);
      }
    } else {
      ASSERT_TRUE(others.count(field.name)) << "no accessor named in the test";
      EXPECT_EQ(FieldCells(field, block.bytes), others.at(field.name)(block));
    }
  }
}

// The location is expected in 13 cells: the text filled up or cut to 12 characters, then one more
// space. A text of ABC would give those letters and ten spaces.
TEST(BlockFields, SystemFieldsLieWhereTheAccessorsReadThem) {
  ExpectTableMatchesAccessors<SystemParams>(
      SYSTEM_FIELD_TABLE,
      {{"firmwareRevision", [](auto& p) { return p.firmwareRevision(); }},
       {"serialNumber", [](auto& p) { return p.serialNumber(); }},
       {"nodeAddress", [](auto& p) { return p.nodeAddress(); }},
       {"stopBits", [](auto& p) { return p.stopBits(); }},
       {"audibleAlarm", [](auto& p) { return p.audibleAlarm(); }},
       {"alarmAckMode", [](auto& p) { return p.alarmAckMode(); }},
       {"zoneCount", [](auto& p) { return p.zoneCount(); }},
       {"rezeroMode", [](auto& p) { return p.rezeroMode(); }},
       {"zoneHoldMinutes", [](auto& p) { return p.zoneHoldMinutes(); }},
       {"detectLimitPpm", [](auto& p) { return p.detectLimitPpm(); }},
       {"loop2Factor", [](auto& p) { return p.loop2Factor(); }},
       {"serviceTimeMinutes", [](auto& p) { return p.serviceTimeMinutes(); }},
       {"rs485BaudIndex", [](auto& p) { return p.rs485BaudIndex(); }}},
      {{"location",
        [](auto& p) { return (p.location() + std::string(12, ' ')).substr(0, 12) + " "; }}});
}

// The status block has only numeric fields here, so its second map is empty and a text field in
// its table would fail as having no accessor.
TEST(BlockFields, StatusAndZoneFieldsLieWhereTheAccessorsReadThem) {
  ExpectTableMatchesAccessors<StatusBlock>(
      STATUS_FIELD_TABLE,
      {{"mode", [](auto& s) { return s.mode(); }},
       {"state", [](auto& s) { return s.state(); }},
       {"activeZone", [](auto& s) { return s.activeZone(); }},
       {"alarms", [](auto& s) { return s.alarms(); }},
       {"analogOption", [](auto& s) { return s.analogOption(); }},
       {"faultWord", [](auto& s) { return s.faultWord(); }}},
      {});
  // Unlike the system location, the zone location takes exactly 12 cells, with no space added. The
  // peak time is compared as the text DigitStampText makes of it.
  ExpectTableMatchesAccessors<ZoneParams>(
      ZONE_FIELD_TABLE,
      {{"flowOk", [](auto& z) { return z.flowOk(); }},
       {"refrigerant", [](auto& z) { return z.refrigerant(); }},
       {"distanceFeet", [](auto& z) { return z.distanceFeet(); }},
       {"zoneTempC", [](auto& z) { return z.zoneTempC(); }},
       {"currentPpm", [](auto& z) { return z.currentPpm(); }},
       {"alarmState", [](auto& z) { return z.alarmState(); }},
       {"leakLevelPpm", [](auto& z) { return z.leakLevelPpm(); }},
       {"spillLevelPpm", [](auto& z) { return z.spillLevelPpm(); }},
       {"evacLevelPpm", [](auto& z) { return z.evacLevelPpm(); }},
       {"peakPpm", [](auto& z) { return z.peakPpm(); }},
       {"logIntervalMinutes", [](auto& z) { return z.logIntervalMinutes(); }}},
      {{"location", [](auto& z) { return (z.location() + std::string(12, ' ')).substr(0, 12); }},
       {"peakTime", [](auto& z) { return DigitStampText(z.peakTime()); }}});
}

// Many of these fields are neighbours of the same type, such as a temperature and its voltage; if
// two were swapped in the table, the name lookup would bring the wrong accessor's value and the
// comparison would fail.
TEST(BlockFields, SensorFieldsLieWhereTheAccessorsReadThem) {
  ExpectTableMatchesAccessors<SensorData>(
      SENSOR_FIELD_TABLE,
      {{"benchPressurePsia", [](auto& s) { return s.benchPressurePsia(); }},
       {"pressureSensorVolts", [](auto& s) { return s.pressureSensorVolts(); }},
       {"vacuumPsia", [](auto& s) { return s.vacuumPsia(); }},
       {"ambientPsia", [](auto& s) { return s.ambientPsia(); }},
       {"boxTempC", [](auto& s) { return s.boxTempC(); }},
       {"boxTempVolts", [](auto& s) { return s.boxTempVolts(); }},
       {"benchTempC", [](auto& s) { return s.benchTempC(); }},
       {"benchTempVolts", [](auto& s) { return s.benchTempVolts(); }},
       {"zeroTempBenchC", [](auto& s) { return s.zeroTempBenchC(); }},
       {"zeroTempBoxC", [](auto& s) { return s.zeroTempBoxC(); }},
       {"detectorVpp", [](auto& s) { return s.detectorVpp(); }},
       {"detectorAvgVpp", [](auto& s) { return s.detectorAvgVpp(); }},
       {"zeroVpp", [](auto& s) { return s.zeroVpp(); }},
       {"noiseVpp", [](auto& s) { return s.noiseVpp(); }},
       {"avgAbsorbance", [](auto& s) { return s.avgAbsorbance(); }},
       {"ppmBench", [](auto& s) { return s.ppmBench(); }},
       {"ppmStp", [](auto& s) { return s.ppmStp(); }},
       {"umolPerLitreBench", [](auto& s) { return s.umolPerLitreBench(); }},
       {"umolPerLitreAmbient", [](auto& s) { return s.umolPerLitreAmbient(); }}},
      {});
}

// Complements the shared check by reading every element, which proves the step from one element to
// the next as well as the start.
TEST(BlockFields, RepeatedFieldsFollowTheirElements) {
  const CalTable cal = Patterned<CalTable>();
  const FaultLog log = Patterned<FaultLog>();
  // Fields are picked by position, so the order of the entries in CAL_FIELD_TABLE matters to this
  // test.
  const BlockField& factor = CAL_FIELD_TABLE.fields[0];
  const BlockField& curve = CAL_FIELD_TABLE.fields[1];
  const BlockField& name = CAL_FIELD_TABLE.fields[2];
  for (int gas = 0; gas < CAL_FACTOR_COUNT; ++gas) {
    const float f = cal.calFactor(gas);
    // A NaN never equals itself, so a factor whose pattern bytes form one is passed over.
    if (!std::isnan(f)) {
      EXPECT_EQ(FieldFloat(factor, cal.bytes, gas), f) << gas;
    }
  }
  for (int user = 0; user < USER_GAS_COUNT; ++user) {
    EXPECT_EQ(FieldInteger(curve, cal.bytes, user), cal.userGasCurve(user));
    EXPECT_EQ(FieldCells(name, cal.bytes, user), cal.userGasName(user));
  }
  const BlockField& bits = FAULT_LOG_FIELD_TABLE.fields[0];
  const BlockField& time = FAULT_LOG_FIELD_TABLE.fields[1];
  for (int entry = 0; entry < LOG_ENTRY_COUNT; ++entry) {
    // The field joins the entry's two fault bytes with the first as the low one: 0x0B followed by
    // 0x30 reads as 0x300B. The shift binds tighter than the OR.
    EXPECT_EQ(FieldInteger(bits, log.bytes, entry),
              log.faultBits(entry, 0) | log.faultBits(entry, 1) << 8);
    EXPECT_EQ(FieldCells(time, log.bytes, entry), DigitStampText(log.faultTime(entry)));
  }
  EXPECT_EQ(FieldInteger(FAULT_LOG_FIELD_TABLE.fields[2], log.bytes), log.currentEntry());
}

TEST(BlockFields, LabelsAndNamesOfFieldsAndTheirElements) {
  // Element indexes start at 0 in names, but labels vary: element 2 of the curves is labelled NEW
  // GAS3, element 3 of the log ENTRY 03, and a calibration factor shows its gas. A field that
  // isn't repeated has no index in its name.
  const struct {
    const BlockField& field;
    int element;
    const char* label;
    const char* name;
  } cases[] = {
      {SYSTEM_FIELD_TABLE.fields[SYSTEM_FIELD_ZONE_HOLD], 0, "ZONE HOLD", "zoneHoldMinutes"},
      {STATUS_FIELD_TABLE.fields[STATUS_FIELD_ALARMS], 0, "ALARMS", "alarms"},
      {ZONE_FIELD_TABLE.fields[ZONE_FIELD_LOCATION], 0, "LOCATION", "location"},
      {CAL_FIELD_TABLE.fields[0], 8, "NH3 CAL FACTOR", "calFactor[8]"},
      {CAL_FIELD_TABLE.fields[1], 2, "NEW GAS3 CURVE", "userGasCurve[2]"},
      {FAULT_LOG_FIELD_TABLE.fields[1], 3, "ENTRY 03 TIME", "faultTime[3]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldLabel(c.field, c.element), c.label);
    EXPECT_EQ(FieldName(c.field, c.element), c.name);
  }
}

// The setters have to store these values as given, 1000 and -1 included, since the point is how
// the display copes with them.
TEST(BlockFields, CellsCutTextsAndStarNumbersThatDoNotFit) {
  SystemParams p;
  p.setLocation("ABCDEFGHIJKLM");
  p.setZoneHoldMinutes(1000);
  p.setAudibleAlarm(-1);
  p.setLoop2Factor(0.016f);
  // The thirteenth letter is dropped, and the last cell stays a space.
  EXPECT_EQ(FieldCells(SYSTEM_FIELD_TABLE.fields[SYSTEM_FIELD_LOCATION], p.bytes), "ABCDEFGHIJKL ");
  // The number has three cells and 1000 needs four digits, so stars fill them instead of a cut-off
  // number that would read as a valid one.
  EXPECT_EQ(FieldCells(SYSTEM_FIELD_TABLE.fields[SYSTEM_FIELD_ZONE_HOLD], p.bytes), "*** min");
  // A value with no text to show becomes a question mark, padded so that the field keeps its
  // width.
  EXPECT_EQ(FieldCells(SYSTEM_FIELD_TABLE.fields[SYSTEM_FIELD_AUDIBLE_ALARM], p.bytes),
            "?            ");
  // FieldText gives the factor with four decimals, so 0.016 gains a trailing zero, and the unit
  // follows without a space.
  EXPECT_EQ(FieldText(SYSTEM_FIELD_TABLE.fields[SYSTEM_FIELD_LOOP2_FACTOR], p.bytes),
            "0.0160ma/PPM");
}

}  // namespace
