// The simulated monitor's memory and what its command registers do: the blocks it serves, its
// own clock, its operating mode with the timers of the phases, and the log entries it keeps.
#pragma once

#include <cstdint>
#include <functional>

#include "model/blocks.h"
#include "sim/modbus_slave.h"

namespace sim {

struct MonitorMemory {
  SystemParams system;
  StatusBlock status;
  ZoneParams zones[ZONE_COUNT];
  CalTable cal;
  SensorData sensors;
  FaultLog faultLog;
  AlarmLog alarmLog;
  TrendLog trendLogs[ZONE_COUNT];
};

// Phases of the measuring cycle, in dynamics time.
inline constexpr uint64_t PURGE_MS = 4000;
inline constexpr uint64_t SAMPLE_MS = 8000;
inline constexpr uint64_t PRESSURE_CHECK_MS = 5000;

// The host's local date and time (civil milliseconds, see wall_clock.h) at a moment of the
// engine's millisecond clock.
using HostClock = std::function<int64_t(uint64_t nowMs)>;

class MonitorState : public BlockServer {
 public:
  explicit MonitorState(HostClock hostClock);

  MonitorMemory memory;
  uint64_t simMs = 0;          // dynamics time now
  uint64_t phaseEndsAtMs = 0;  // dynamics time at which the current state ends
  uint64_t modeEndsAtMs = 0;   // hold or service time-out; 0: none

  // The monitor's own clock: the host's, moved by what register 21 set.
  int64_t ClockMs(uint64_t nowMs) const;
  DigitStamp ClockStamp(uint64_t nowMs) const;
  void SetClock(const StampTime& time, uint64_t nowMs);

  // Zones the monitor scans: zoneCount, kept within 1–16.
  int ScannedZones() const;

  // Switches mode and state and starts the timers that go with them.
  void StartScanning();
  void HoldZone(int zone);
  void EnterService();

  // The next entry of a log ring (after currentEntry, which then points at it) with the
  // clock's stamp: the alarm states of all zones, or fault flags.
  void LogAlarmStates(uint64_t nowMs);
  void LogFault(uint16_t faultWord, uint64_t nowMs);
  // StatusBlock.alarms: the zones in alarm now.
  void CountAlarms();

  uint8_t ReadBlock(const BlockMapEntry& entry, int zone, uint8_t* out, uint64_t nowMs) override;
  uint8_t WriteBlock(const BlockMapEntry& entry, int zone, const uint8_t* data,
                     uint64_t nowMs) override;

 private:
  void StoreZoneSetup(int zone, const uint8_t* data);

  HostClock hostClock_;
  int64_t clockOffsetMs_ = 0;
};

}  // namespace sim
