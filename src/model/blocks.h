// Folder model/: the monitor as data: its blocks byte for byte, the block map (in the frames of
// modbus/), the device image, the enumerations and text tables, the gas table and time stamps.
// It draws nothing and stands on modbus/ and calendar/ alone, never on the virtual PC; link/,
// screens/, files/, app/, sim/ and ctl/ use it.
//
// The monitor's memory blocks, byte for byte. Each block is its exact byte image (`bytes`), as the
// wire and the setup files carry it, with accessors named after its fields: integers and floats
// little-endian, text fields read safely whether or not they hold their zero, reserved bytes left
// as they are. An index outside a field's array reads as 0 (or an empty stamp) and is not written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/byte_fields.h"
#include "model/digit_stamp.h"

inline constexpr size_t SYSTEM_PARAMS_SIZE = 54;
inline constexpr size_t STATUS_BLOCK_SIZE = 10;
inline constexpr size_t ZONE_PARAMS_SIZE = 78;
inline constexpr int ZONE_COUNT = 16;  // zone records in the monitor, whatever zoneCount says
inline constexpr size_t ZONES_SIZE = ZONE_PARAMS_SIZE * ZONE_COUNT;
inline constexpr size_t CAL_TABLE_SIZE = 174;
inline constexpr size_t SENSOR_DATA_SIZE = 82;
inline constexpr size_t FAULT_LOG_SIZE = 302;
inline constexpr size_t ALARM_LOG_SIZE = 582;
inline constexpr size_t TREND_LOG_SIZE = 1502;
inline constexpr size_t CLOCK_SET_SIZE = 14;

inline constexpr size_t TEXT_FIELD_SIZE = 13;  // location and gas names: 12 characters and a zero
inline constexpr int CAL_FACTOR_COUNT = 33;
inline constexpr int USER_GAS_COUNT = 3;
inline constexpr int LOG_ENTRY_COUNT = 20;    // fault and alarm log entries
inline constexpr size_t LOG_STAMP_SLOT = 13;  // a stamp and one reserved byte
inline constexpr int TREND_SAMPLE_COUNT = 100;

// The integer a PPM float is shown as: truncated toward zero, its low 16 bits (so −3.0 gives
// 65533). NaN and values too large for any integer give the low bits of what they stand for, 0.
uint16_t TruncatedPpm(float value);

struct SystemParams {
  uint8_t bytes[SYSTEM_PARAMS_SIZE] = {};

  constexpr float firmwareRevision() const { return LoadF32(bytes + 2); }
  constexpr void setFirmwareRevision(float v) { StoreF32(bytes + 2, v); }
  constexpr uint16_t serialNumber() const { return LoadU16(bytes + 6); }
  constexpr void setSerialNumber(uint16_t v) { StoreU16(bytes + 6, v); }
  constexpr uint8_t nodeAddress() const { return bytes[8]; }
  constexpr void setNodeAddress(uint8_t v) { bytes[8] = v; }
  std::string location() const { return LoadText(bytes + 9, TEXT_FIELD_SIZE); }
  constexpr void setLocation(std::string_view v) { StoreText(bytes + 9, TEXT_FIELD_SIZE, v); }
  constexpr uint8_t stopBits() const { return bytes[22]; }
  constexpr void setStopBits(uint8_t v) { bytes[22] = v; }
  constexpr int8_t audibleAlarm() const { return static_cast<int8_t>(bytes[23]); }
  constexpr void setAudibleAlarm(int8_t v) { bytes[23] = static_cast<uint8_t>(v); }
  constexpr uint8_t alarmAckMode() const { return bytes[24]; }
  constexpr void setAlarmAckMode(uint8_t v) { bytes[24] = v; }
  constexpr uint8_t zoneCount() const { return bytes[25]; }
  constexpr void setZoneCount(uint8_t v) { bytes[25] = v; }
  constexpr uint8_t rezeroMode() const { return bytes[39]; }
  constexpr void setRezeroMode(uint8_t v) { bytes[39] = v; }
  constexpr uint16_t zoneHoldMinutes() const { return LoadU16(bytes + 40); }
  constexpr void setZoneHoldMinutes(uint16_t v) { StoreU16(bytes + 40, v); }
  constexpr uint8_t detectLimitPpm() const { return bytes[42]; }
  constexpr void setDetectLimitPpm(uint8_t v) { bytes[42] = v; }
  constexpr float loop2Factor() const { return LoadF32(bytes + 44); }
  constexpr void setLoop2Factor(float v) { StoreF32(bytes + 44, v); }
  constexpr uint16_t serviceTimeMinutes() const { return LoadU16(bytes + 48); }
  constexpr void setServiceTimeMinutes(uint16_t v) { StoreU16(bytes + 48, v); }
  constexpr uint16_t rs485BaudIndex() const { return LoadU16(bytes + 50); }
  constexpr void setRs485BaudIndex(uint16_t v) { StoreU16(bytes + 50, v); }
};
static_assert(sizeof(SystemParams) == SYSTEM_PARAMS_SIZE);

struct StatusBlock {
  uint8_t bytes[STATUS_BLOCK_SIZE] = {};

  constexpr uint8_t mode() const { return bytes[0]; }  // MonitorMode
  constexpr void setMode(uint8_t v) { bytes[0] = v; }
  constexpr uint8_t state() const { return bytes[1]; }  // MonitorState
  constexpr void setState(uint8_t v) { bytes[1] = v; }
  constexpr uint8_t activeZone() const { return bytes[3]; }  // zone index 0–15
  constexpr void setActiveZone(uint8_t v) { bytes[3] = v; }
  constexpr uint8_t alarms() const { return bytes[5]; }
  constexpr void setAlarms(uint8_t v) { bytes[5] = v; }
  constexpr uint8_t analogOption() const { return bytes[7]; }  // OptionState
  constexpr void setAnalogOption(uint8_t v) { bytes[7] = v; }
  constexpr uint16_t faultWord() const { return LoadU16(bytes + 8); }
  constexpr void setFaultWord(uint16_t v) { StoreU16(bytes + 8, v); }
};
static_assert(sizeof(StatusBlock) == STATUS_BLOCK_SIZE);

struct ZoneParams {
  uint8_t bytes[ZONE_PARAMS_SIZE] = {};

  std::string location() const { return LoadText(bytes + 0, TEXT_FIELD_SIZE); }
  constexpr void setLocation(std::string_view v) { StoreText(bytes + 0, TEXT_FIELD_SIZE, v); }
  constexpr uint8_t flowOk() const { return bytes[13]; }
  constexpr void setFlowOk(uint8_t v) { bytes[13] = v; }
  constexpr uint8_t refrigerant() const { return bytes[14]; }  // GasTable index
  constexpr void setRefrigerant(uint8_t v) { bytes[14] = v; }
  constexpr uint16_t distanceFeet() const { return LoadU16(bytes + 15); }
  constexpr void setDistanceFeet(uint16_t v) { StoreU16(bytes + 15, v); }
  constexpr int16_t zoneTempC() const { return LoadI16(bytes + 17); }
  constexpr void setZoneTempC(int16_t v) { StoreI16(bytes + 17, v); }
  constexpr float currentPpm() const { return LoadF32(bytes + 23); }
  constexpr void setCurrentPpm(float v) { StoreF32(bytes + 23, v); }
  constexpr uint8_t alarmState() const { return bytes[28]; }  // AlarmState
  constexpr void setAlarmState(uint8_t v) { bytes[28] = v; }
  constexpr uint16_t leakLevelPpm() const { return LoadU16(bytes + 29); }
  constexpr void setLeakLevelPpm(uint16_t v) { StoreU16(bytes + 29, v); }
  constexpr uint16_t spillLevelPpm() const { return LoadU16(bytes + 31); }
  constexpr void setSpillLevelPpm(uint16_t v) { StoreU16(bytes + 31, v); }
  constexpr uint16_t evacLevelPpm() const { return LoadU16(bytes + 33); }
  constexpr void setEvacLevelPpm(uint16_t v) { StoreU16(bytes + 33, v); }
  constexpr uint16_t peakPpm() const { return LoadU16(bytes + 35); }
  constexpr void setPeakPpm(uint16_t v) { StoreU16(bytes + 35, v); }
  constexpr DigitStamp peakTime() const { return LoadDigitStamp(bytes + 37); }
  constexpr void setPeakTime(const DigitStamp& v) { StoreDigitStamp(bytes + 37, v); }
  constexpr uint16_t logIntervalMinutes() const { return LoadU16(bytes + 76); }
  constexpr void setLogIntervalMinutes(uint16_t v) { StoreU16(bytes + 76, v); }
};
static_assert(sizeof(ZoneParams) == ZONE_PARAMS_SIZE);
static_assert(alignof(ZoneParams) == 1, "16 zone records must lie back to back");

// What the monitor measures in a zone record, copied byte for byte from read into zone: the flow,
// the current PPM, the alarm state, the peak and its time. The setup fields (location, gas,
// distance, temperature, levels, log interval) and the reserved bytes stay as they are.
constexpr void CopyMeasuredZoneFields(const ZoneParams& read, ZoneParams* zone) {
  struct Range {
    size_t at, length;
  };
  constexpr Range kMeasured[] = {{13, 1}, {23, 4}, {28, 1}, {35, 2 + DIGIT_STAMP_SIZE}};
  for (const Range& r : kMeasured) {
    for (size_t i = r.at; i < r.at + r.length; ++i) zone->bytes[i] = read.bytes[i];
  }
}

struct CalTable {
  uint8_t bytes[CAL_TABLE_SIZE] = {};

  // Calibration factor of gas index 0–32 (GasTable order).
  constexpr float calFactor(int gas) const {
    return gas >= 0 && gas < CAL_FACTOR_COUNT ? LoadF32(bytes + 4 * gas) : 0.0f;
  }
  constexpr void setCalFactor(int gas, float v) {
    if (gas >= 0 && gas < CAL_FACTOR_COUNT) StoreF32(bytes + 4 * gas, v);
  }
  // Curve (a GasTable index) of user gas 0–2, that is gas index 30–32.
  constexpr uint8_t userGasCurve(int user) const {
    return user >= 0 && user < USER_GAS_COUNT ? bytes[132 + user] : 0;
  }
  constexpr void setUserGasCurve(int user, uint8_t v) {
    if (user >= 0 && user < USER_GAS_COUNT) bytes[132 + user] = v;
  }
  // Name of user gas 0–2 as the calibration window shows it.
  std::string userGasName(int user) const {
    if (user < 0 || user >= USER_GAS_COUNT) return {};
    return LoadText(bytes + 135 + TEXT_FIELD_SIZE * user, TEXT_FIELD_SIZE);
  }
  constexpr void setUserGasName(int user, std::string_view v) {
    if (user >= 0 && user < USER_GAS_COUNT) {
      StoreText(bytes + 135 + TEXT_FIELD_SIZE * user, TEXT_FIELD_SIZE, v);
    }
  }
};
static_assert(sizeof(CalTable) == CAL_TABLE_SIZE);

struct SensorData {
  uint8_t bytes[SENSOR_DATA_SIZE] = {};

  constexpr float benchPressurePsia() const { return LoadF32(bytes + 0); }
  constexpr void setBenchPressurePsia(float v) { StoreF32(bytes + 0, v); }
  constexpr float pressureSensorVolts() const { return LoadF32(bytes + 4); }
  constexpr void setPressureSensorVolts(float v) { StoreF32(bytes + 4, v); }
  constexpr float vacuumPsia() const { return LoadF32(bytes + 8); }
  constexpr void setVacuumPsia(float v) { StoreF32(bytes + 8, v); }
  constexpr float ambientPsia() const { return LoadF32(bytes + 12); }
  constexpr void setAmbientPsia(float v) { StoreF32(bytes + 12, v); }
  constexpr float boxTempC() const { return LoadF32(bytes + 16); }
  constexpr void setBoxTempC(float v) { StoreF32(bytes + 16, v); }
  constexpr float boxTempVolts() const { return LoadF32(bytes + 20); }
  constexpr void setBoxTempVolts(float v) { StoreF32(bytes + 20, v); }
  constexpr float benchTempC() const { return LoadF32(bytes + 24); }
  constexpr void setBenchTempC(float v) { StoreF32(bytes + 24, v); }
  constexpr float benchTempVolts() const { return LoadF32(bytes + 28); }
  constexpr void setBenchTempVolts(float v) { StoreF32(bytes + 28, v); }
  constexpr float zeroTempBenchC() const { return LoadF32(bytes + 32); }
  constexpr void setZeroTempBenchC(float v) { StoreF32(bytes + 32, v); }
  constexpr float zeroTempBoxC() const { return LoadF32(bytes + 36); }
  constexpr void setZeroTempBoxC(float v) { StoreF32(bytes + 36, v); }
  constexpr float detectorVpp() const { return LoadF32(bytes + 42); }
  constexpr void setDetectorVpp(float v) { StoreF32(bytes + 42, v); }
  constexpr float detectorAvgVpp() const { return LoadF32(bytes + 46); }
  constexpr void setDetectorAvgVpp(float v) { StoreF32(bytes + 46, v); }
  constexpr float zeroVpp() const { return LoadF32(bytes + 50); }
  constexpr void setZeroVpp(float v) { StoreF32(bytes + 50, v); }
  constexpr float noiseVpp() const { return LoadF32(bytes + 54); }
  constexpr void setNoiseVpp(float v) { StoreF32(bytes + 54, v); }
  constexpr float avgAbsorbance() const { return LoadF32(bytes + 62); }
  constexpr void setAvgAbsorbance(float v) { StoreF32(bytes + 62, v); }
  constexpr float ppmBench() const { return LoadF32(bytes + 66); }
  constexpr void setPpmBench(float v) { StoreF32(bytes + 66, v); }
  constexpr float ppmStp() const { return LoadF32(bytes + 70); }
  constexpr void setPpmStp(float v) { StoreF32(bytes + 70, v); }
  constexpr float umolPerLitreBench() const { return LoadF32(bytes + 74); }
  constexpr void setUmolPerLitreBench(float v) { StoreF32(bytes + 74, v); }
  constexpr float umolPerLitreAmbient() const { return LoadF32(bytes + 78); }
  constexpr void setUmolPerLitreAmbient(float v) { StoreF32(bytes + 78, v); }
};
static_assert(sizeof(SensorData) == SENSOR_DATA_SIZE);

// Fault flags of one fault log entry: bit b of byte k is FAULT_BYTEk_… (the fault view's rows).
inline constexpr uint8_t FAULT0_BOX_TEMP = 0x01, FAULT0_BENCH_TEMP = 0x02,
                         FAULT0_PRESSURE_SENSOR = 0x04, FAULT0_LOOP_OPEN = 0x10,
                         FAULT0_CONFIGURATION = 0x80;
inline constexpr uint8_t FAULT1_AD_TRIGGER = 0x04, FAULT1_ZONE_FLOW = 0x08,
                         FAULT1_PURGE_FLOW = 0x10, FAULT1_NO_FLOW = 0x20,
                         FAULT1_ZERO_VOLTAGE_TOL = 0x40, FAULT1_CLIPPING = 0x80;

// A stamp in the slot-th 13-byte slot from base; a slot outside 0 … count − 1 reads as an empty
// stamp and is not written.
constexpr DigitStamp LoadSlotStamp(const uint8_t* base, int slot, int count) {
  return slot >= 0 && slot < count ? LoadDigitStamp(base + LOG_STAMP_SLOT * slot) : DigitStamp{};
}
constexpr void StoreSlotStamp(uint8_t* base, int slot, int count, const DigitStamp& v) {
  if (slot >= 0 && slot < count) StoreDigitStamp(base + LOG_STAMP_SLOT * slot, v);
}

struct FaultLog {
  uint8_t bytes[FAULT_LOG_SIZE] = {};

  // Byte 0 or 1 of the fault flags of entry 0–19.
  constexpr uint8_t faultBits(int entry, int byte) const {
    return InLog(entry) && (byte == 0 || byte == 1) ? bytes[2 * entry + byte] : 0;
  }
  constexpr void setFaultBits(int entry, int byte, uint8_t v) {
    if (InLog(entry) && (byte == 0 || byte == 1)) bytes[2 * entry + byte] = v;
  }
  constexpr DigitStamp faultTime(int entry) const {
    return LoadSlotStamp(bytes + 40, entry, LOG_ENTRY_COUNT);
  }
  constexpr void setFaultTime(int entry, const DigitStamp& v) {
    StoreSlotStamp(bytes + 40, entry, LOG_ENTRY_COUNT, v);
  }
  // The entry the fault view selects first; as read, it may be above 19.
  constexpr uint8_t currentEntry() const { return bytes[300]; }
  constexpr void setCurrentEntry(uint8_t v) { bytes[300] = v; }

  static constexpr bool InLog(int entry) { return entry >= 0 && entry < LOG_ENTRY_COUNT; }
};
static_assert(sizeof(FaultLog) == FAULT_LOG_SIZE);

struct AlarmLog {
  uint8_t bytes[ALARM_LOG_SIZE] = {};

  // AlarmState of zone 0–15 in entry 0–19.
  constexpr uint8_t alarmState(int entry, int zone) const {
    return InLog(entry) && zone >= 0 && zone < ZONE_COUNT ? bytes[entry * ZONE_COUNT + zone] : 0;
  }
  constexpr void setAlarmState(int entry, int zone, uint8_t v) {
    if (InLog(entry) && zone >= 0 && zone < ZONE_COUNT) bytes[entry * ZONE_COUNT + zone] = v;
  }
  constexpr DigitStamp alarmTime(int entry) const {
    return LoadSlotStamp(bytes + 320, entry, LOG_ENTRY_COUNT);
  }
  constexpr void setAlarmTime(int entry, const DigitStamp& v) {
    StoreSlotStamp(bytes + 320, entry, LOG_ENTRY_COUNT, v);
  }
  // The entry the alarm view selects first; as read, it may be above 19.
  constexpr uint8_t currentEntry() const { return bytes[580]; }
  constexpr void setCurrentEntry(uint8_t v) { bytes[580] = v; }

  static constexpr bool InLog(int entry) { return entry >= 0 && entry < LOG_ENTRY_COUNT; }
};
static_assert(sizeof(AlarmLog) == ALARM_LOG_SIZE);

struct TrendLog {
  uint8_t bytes[TREND_LOG_SIZE] = {};

  // Slot 0–99 the monitor writes next; as read, it may be above 99.
  constexpr uint16_t nextSample() const { return LoadU16(bytes + 0); }
  constexpr void setNextSample(uint16_t v) { StoreU16(bytes + 0, v); }
  constexpr DigitStamp sampleTime(int slot) const {
    return LoadSlotStamp(bytes + 2, slot, TREND_SAMPLE_COUNT);
  }
  constexpr void setSampleTime(int slot, const DigitStamp& v) {
    StoreSlotStamp(bytes + 2, slot, TREND_SAMPLE_COUNT, v);
  }
  constexpr uint16_t samplePpm(int slot) const {
    return InLog(slot) ? LoadU16(bytes + 1302 + 2 * slot) : 0;
  }
  constexpr void setSamplePpm(int slot, uint16_t v) {
    if (InLog(slot)) StoreU16(bytes + 1302 + 2 * slot, v);
  }

  static constexpr bool InLog(int slot) { return slot >= 0 && slot < TREND_SAMPLE_COUNT; }
};
static_assert(sizeof(TrendLog) == TREND_LOG_SIZE);

// The slot of the sample age steps before the newest (age 0 is the newest, nextSample − 1, or 99
// when nextSample is 0), counted back round the ring. A nextSample above 99 is taken modulo 100.
int TrendSlot(const TrendLog& log, int age);

struct ClockSet {
  uint8_t bytes[CLOCK_SET_SIZE] = {};  // the last two bytes have no defined content

  constexpr DigitStamp stamp() const { return LoadDigitStamp(bytes); }
  constexpr void setStamp(const DigitStamp& v) { StoreDigitStamp(bytes, v); }
};
static_assert(sizeof(ClockSet) == CLOCK_SET_SIZE);
