// The block that sets the monitor's clock (WriteClock): a DigitStamp of the date and time, the
// time's digits from the seconds units up, then the date's from the day units up, and two bytes
// that carry nothing (zeros).
#pragma once

#include "model/blocks.h"

// Builds the block from the date as yymmdd and the time as HHMMSS, six digits each. false (and
// the block left as it was) when either text is not six digits.
bool ClockSetFromTexts(const char* date, const char* time, ClockSet* block);
