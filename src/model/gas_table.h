// The 33 gas names, indexed by ZoneParams.refrigerant, by the position in CalTable.calFactor and
// by CalTable.userGasCurve. Indices 30–32 are the user-defined gases; everywhere but the
// calibration window's gas name they show these fixed names, not CalTable.userGasName.
#pragma once

#include "model/enumerations.h"

inline constexpr int GAS_COUNT = 33;
inline constexpr int GAS_FIRST_USER = 30;  // "NEW GAS1"
inline constexpr int GAS_USER_COUNT = 3;
inline constexpr int GAS_NH3 = 8;  // the start-up refrigerant of every zone

extern const TextTable GAS_TABLE;

// The gas name of index, or OUT_OF_TABLE_TEXT outside 0–32.
inline const char* GasName(long index) { return TableText(GAS_TABLE, index); }
