// The trend chart: F2 in the trend list of Get Trend data shows the zone's 100 samples as bars
// over the screen, oldest on the left, with the PPM scale, the zone's LEAK, SPILL and EVAC levels
// and the sample times. It shows the trend log already read; nothing is read from the monitor.
#pragma once

#include "model/blocks.h"

// The chart in a window over the screen (rows 2 to 23, columns 1 to 77, its shadow beside it):
// one column per sample in half-row steps, the newest that fit first shown. Left/Right scroll by
// one sample, Home/End to the oldest/newest, Page Up/Page Down by a page; Escape or F2 closes it
// and gives back the screen it covered.
void ShowTrendChart(const TrendLog& log, const ZoneParams& zone, int zoneIndex);

// The trend list's handler of its caller's keys (PickListKeys): F2 shows the chart of the trend
// log in the DeviceImage for the zone whose index context points at (an int); other keys are
// not taken.
bool TrendListKey(int key, int current, void* context);
