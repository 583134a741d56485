// A small device image for kvtctl's report tests: three configured zones (one without flow, one
// with a NaN PPM, one with a code page 437 character and values too long for their cells), a
// fourth zone beyond zoneCount, and a changed calibration entry.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/device_image.h"
#include "model/gas_table.h"

// A report's lines, without their '\n'.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline DeviceBlocks ReportFixture() {
  DeviceBlocks image = InitialDeviceImage();
  SystemParams& s = image.system;
  s.setFirmwareRevision(1.5f);
  s.setLocation("PLANT \x8E");  // Ä
  s.setNodeAddress(7);
  s.setSerialNumber(1234);
  s.setZoneCount(3);
  s.setZoneHoldMinutes(20);
  s.setDetectLimitPpm(5);
  s.setAudibleAlarm(3);
  s.setAlarmAckMode(1);
  s.setLoop2Factor(0.02f);
  s.setRs485BaudIndex(8);
  s.setStopBits(2);
  s.setServiceTimeMinutes(90);

  StatusBlock& st = image.status;
  st.setMode(1);
  st.setState(1);
  st.setActiveZone(2);
  st.setAlarms(1);
  st.setAnalogOption(1);
  st.setFaultWord(0x1A2);

  ZoneParams& cold = image.zones[0];
  cold.setLocation("COLD ROOM");
  cold.setFlowOk(1);
  cold.setRefrigerant(2);  // R22
  cold.setCurrentPpm(12.9f);
  cold.setPeakPpm(34);
  cold.setPeakTime(MakeDigitStamp({2003, 11, 28, 9, 5, 7}));
  cold.setDistanceFeet(120);
  cold.setLeakLevelPpm(100);

  ZoneParams& freezer = image.zones[1];
  freezer.setLocation("FREEZER");
  freezer.setFlowOk(0);
  freezer.setRefrigerant(GAS_NH3);
  freezer.setCurrentPpm(std::nanf(""));
  freezer.setAlarmState(2);  // SPILL

  ZoneParams& cafe = image.zones[2];
  cafe.setLocation("CAF\x82 BAR");  // é
  cafe.setFlowOk(1);
  cafe.setRefrigerant(40);       // outside the gas table
  cafe.setCurrentPpm(70000.0f);  // low 16 bits: 4464
  cafe.setPeakPpm(65535);        // five digits in four cells
  cafe.setAlarmState(1);         // LEAK

  image.zones[3].setLocation("HIDDEN");
  image.zones[3].setFlowOk(1);

  image.cal.setCalFactor(GAS_NH3, 1.25f);
  image.cal.setUserGasName(1, "MY GAS");
  image.cal.setUserGasCurve(1, 2);
  return image;
}
