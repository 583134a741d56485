// The sensor view's thirteen lines of readings, built from the sensor fields' formats
// (model/block_fields.h); the view and kvtctl show the same texts.
#pragma once

#include <string>

#include "model/blocks.h"

inline constexpr int SENSOR_LINE_COUNT = 13;

// Line 0–12 of the readings, unpadded: " DETECTOR=0.1234 VPKPK NOISE=0.0010" …; "" outside.
std::string SensorLineText(const SensorData& sensors, int line);
