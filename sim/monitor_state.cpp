/*
 * Answers block reads and writes by copying between the caller's buffer and the monitor's memory,
 * and carries out the operations that change its clock or mode. Two time bases run side by side:
 * timers count in simMs, while log stamps come from nowMs by way of the host clock and an offset.
 * A zone write is merged with what the monitor measured before it is stored, and an
 * acknowledgement then updates the alarm count and the alarm log. Mode changes only set the state
 * and the end times; whoever advances simMs has to act on them.
 */
#include "sim/monitor_state.h"

#include <algorithm>
#include <cstring>

#include "model/enumerations.h"
#include "sim/wall_clock.h"

namespace sim {
namespace {

// Bytes of a zone record that the monitor measures itself; a setup write leaves them alone.
constexpr size_t kZoneFlowOk = 13, kZoneCurrentPpm = 23, kZoneAlarmState = 28, kZonePeakPpm = 35,
                 kZonePeakTime = 37;

// Next slot of a 20-entry log ring after currentEntry (an entry above 19 starts the ring again).
int NextLogEntry(uint8_t currentEntry) {
  return currentEntry >= LOG_ENTRY_COUNT - 1 ? 0 : currentEntry + 1;
}

}  // namespace

MonitorState::MonitorState(HostClock hostClock) : hostClock_(std::move(hostClock)) {}

// Without a host clock the engine's milliseconds themselves serve as civil time, so stamps still
// advance.
int64_t MonitorState::ClockMs(uint64_t nowMs) const {
  return (hostClock_ ? hostClock_(nowMs) : static_cast<int64_t>(nowMs)) + clockOffsetMs_;
}

DigitStamp MonitorState::ClockStamp(uint64_t nowMs) const {
  return MakeDigitStamp(CivilTime(ClockMs(nowMs)));
}

void MonitorState::SetClock(const StampTime& time, uint64_t nowMs) {
  // ClockMs adds the offset, so the old one must be cleared before the new one is worked out. If
  // the host says 10:00 and the time set is 10:05, the offset becomes 300000 ms; with the old
  // offset left in, a second setting would come out wrong.
  clockOffsetMs_ = 0;
  clockOffsetMs_ = CivilMs(time) - ClockMs(nowMs);
}

int MonitorState::ScannedZones() const {
  // The count comes from a block the master can write, so it may be 0 or beyond the zone array.
  // The lower limit of 1 also keeps the scan's modulo from dividing by zero.
  return std::clamp<int>(memory.system.zoneCount(), 1, ZONE_COUNT);
}

void MonitorState::StartScanning() {
  memory.status.setMode(MODE_SCANNING);
  memory.status.setState(STATE_PURGING);
  phaseEndsAtMs = simMs + PURGE_MS;
  modeEndsAtMs = 0;
}

void MonitorState::HoldZone(int zone) {
  memory.status.setMode(MODE_HOLDING);
  memory.status.setState(STATE_PURGING);
  memory.status.setActiveZone(static_cast<uint8_t>(zone));
  phaseEndsAtMs = simMs + PURGE_MS;
  const uint16_t minutes = memory.system.zoneHoldMinutes();
  // The ULL factor widens the product: 65535 minutes are 3,932,100,000 ms, more than a 32-bit int
  // holds. A setting of 0 minutes means that the hold has no time-out.
  modeEndsAtMs = minutes ? simMs + minutes * 60000ULL : 0;
}

void MonitorState::EnterService() {
  memory.status.setMode(MODE_SERVICE);
  memory.status.setState(STATE_IDLE);
  const uint16_t minutes = memory.system.serviceTimeMinutes();
  modeEndsAtMs = minutes ? simMs + minutes * 60000ULL : 0;
}

// Copies the states as they stand, so a caller changes the zone's alarm first and logs afterwards.
void MonitorState::LogAlarmStates(uint64_t nowMs) {
  AlarmLog& log = memory.alarmLog;
  const int entry = NextLogEntry(log.currentEntry());
  for (int z = 0; z < ZONE_COUNT; ++z) log.setAlarmState(entry, z, memory.zones[z].alarmState());
  log.setAlarmTime(entry, ClockStamp(nowMs));
  log.setCurrentEntry(static_cast<uint8_t>(entry));
}

void MonitorState::LogFault(uint16_t faultWord, uint64_t nowMs) {
  FaultLog& log = memory.faultLog;
  const int entry = NextLogEntry(log.currentEntry());
  // The low byte of the fault word goes to flag byte 0 and the high byte to flag byte 1, so 0x0201
  // is stored as 0x01 and 0x02.
  log.setFaultBits(entry, 0, static_cast<uint8_t>(faultWord & 0xFF));
  log.setFaultBits(entry, 1, static_cast<uint8_t>(faultWord >> 8));
  log.setFaultTime(entry, ClockStamp(nowMs));
  log.setCurrentEntry(static_cast<uint8_t>(entry));
}

void MonitorState::CountAlarms() {
  int count = 0;
  for (const ZoneParams& zone : memory.zones) count += zone.alarmState() != ALARM_NONE;
  memory.status.setAlarms(static_cast<uint8_t>(count));
}

uint8_t MonitorState::ReadBlock(const BlockMapEntry& entry, int zone, uint8_t* out,
                                uint64_t /*nowMs*/) {
  const uint8_t* source = nullptr;
  switch (entry.operation) {
    case OP_READ_SYSTEM_PARAMS:
      source = memory.system.bytes;
      break;
    case OP_READ_STATUS:
      source = memory.status.bytes;
      break;
    case OP_READ_ZONES:
      // All zone records go out as one run of bytes, which works only while ZoneParams holds
      // nothing but its bytes.
      source = reinterpret_cast<const uint8_t*>(memory.zones);
      break;
    case OP_READ_CAL_TABLE:
      source = memory.cal.bytes;
      break;
    case OP_READ_SENSOR_DATA:
      source = memory.sensors.bytes;
      break;
    case OP_READ_FAULT_LOG:
      source = memory.faultLog.bytes;
      break;
    case OP_READ_ALARM_LOG:
      source = memory.alarmLog.bytes;
      break;
    case OP_READ_TREND_LOG:
      if (zone < 0 || zone >= ZONE_COUNT) return MODBUS_ILLEGAL_ADDRESS;
      source = memory.trendLogs[zone].bytes;
      break;
    default:
      return MODBUS_ILLEGAL_ADDRESS;
  }
  // The length comes from the map entry and not from the block, so it must not exceed the source
  // block or the room at out.
  std::memcpy(out, source, entry.length);
  return 0;
}

// The caller checks the zone index and supplies ZONE_PARAMS_SIZE bytes. The record is merged in a
// local copy, so the stored measurements can still be read until the last line replaces them.
void MonitorState::StoreZoneSetup(int zone, const uint8_t* data) {
  ZoneParams& stored = memory.zones[zone];
  ZoneParams written;
  std::memcpy(written.bytes, data, ZONE_PARAMS_SIZE);
  // The measurements stay the monitor's own; a peak of 0 resets the peak (its time stays).
  written.bytes[kZoneFlowOk] = stored.bytes[kZoneFlowOk];
  std::memcpy(written.bytes + kZoneCurrentPpm, stored.bytes + kZoneCurrentPpm, 4);
  written.bytes[kZoneAlarmState] = stored.bytes[kZoneAlarmState];
  if (written.peakPpm() != 0)
    std::memcpy(written.bytes + kZonePeakPpm, stored.bytes + kZonePeakPpm, 2);
  std::memcpy(written.bytes + kZonePeakTime, stored.bytes + kZonePeakTime, DIGIT_STAMP_SIZE);
  stored = written;
}

uint8_t MonitorState::WriteBlock(const BlockMapEntry& entry, int zone, const uint8_t* data,
                                 uint64_t nowMs) {
  switch (entry.operation) {
    case OP_WRITE_SYSTEM_PARAMS: {
      const float revision = memory.system.firmwareRevision();  // the firmware's, not the setup's
      std::memcpy(memory.system.bytes, data, SYSTEM_PARAMS_SIZE);
      memory.system.setFirmwareRevision(revision);
      return 0;
    }
    case OP_WRITE_ZONES:
      for (int z = 0; z < ZONE_COUNT; ++z) StoreZoneSetup(z, data + z * ZONE_PARAMS_SIZE);
      return 0;
    case OP_WRITE_ZONE: {
      if (zone < 0 || zone >= ZONE_COUNT) return MODBUS_ILLEGAL_ADDRESS;
      StoreZoneSetup(zone, data);
      ZoneParams& stored = memory.zones[zone];
      // Tests the byte that was sent, because StoreZoneSetup has kept the stored alarm state.
      // OP_WRITE_ZONES has no such step, so writing all zones at once acknowledges nothing.
      if (data[kZoneAlarmState] == ALARM_NONE && stored.alarmState() != ALARM_NONE) {
        stored.setAlarmState(ALARM_NONE);  // acknowledged
        CountAlarms();
        LogAlarmStates(nowMs);
      }
      return 0;
    }
    case OP_WRITE_CAL_TABLE:
      std::memcpy(memory.cal.bytes, data, CAL_TABLE_SIZE);
      return 0;
    case OP_WRITE_CLOCK: {
      StampTime time;
      // The stamp is decoded before the clock is touched, so a bad one leaves the time as it was.
      if (!DecodeDigitStamp(LoadDigitStamp(data), &time)) return MODBUS_ILLEGAL_VALUE;
      SetClock(time, nowMs);
      return 0;
    }
    case OP_SEND_RELEASE_HOLD:
      // Outside a hold the request succeeds and changes nothing, so it cannot end service mode or
      // restart a running scan.
      if (memory.status.mode() == MODE_HOLDING) StartScanning();
      return 0;
    case OP_SEND_ZONE_HOLD: {
      const int held = data[3];  // activeZone of the written status block
      // The byte is unsigned, so one upper limit is enough: with 8 scanned zones, 7 is accepted
      // and 8 refused.
      if (held >= ScannedZones()) return MODBUS_ILLEGAL_VALUE;
      HoldZone(held);
      return 0;
    }
    case OP_SEND_ENTER_SERVICE:
      EnterService();
      return 0;
    case OP_SEND_RELEASE_SERVICE:
      if (memory.status.mode() == MODE_SERVICE) StartScanning();
      return 0;
    default:
      return MODBUS_ILLEGAL_ADDRESS;
  }
}

}  // namespace sim
