// kvtctl's pictures of a zone's trend log: the chart in UTF-8 block elements for a terminal.
#pragma once

#include <string>

#include "model/blocks.h"

// Rows of the text chart between its title and its baseline; each row holds 8 steps.
inline constexpr int TREND_TEXT_ROWS = 16;

// The chart's title: "ZONE 05 TREND CHART" and the zone's location (code page 437 shown as
// UTF-8, control bytes as the glyphs the screen shows for them, trailing blanks cut).
std::string TrendChartTitle(const ZoneParams& zone, int zoneIndex);

// The trend chart as lines of UTF-8 text no wider than width columns: the title; TREND_TEXT_ROWS
// rows of one column per sample in eighth blocks (▁ … █), the newest samples that fit, oldest on
// the left, the PPM scale on the left (the top, its half, 0 on the baseline) and the zone's LEAK,
// SPILL and EVAC levels as lines of ─ across the plot, named one blank after it (every level on
// a row: "LEAK SPILL"). A level's line stays whole where bars cross it: ┼ where a bar goes on
// above the row, ┴ where one ends on the row at or above the level, ─ where one stays below it.
// Then the baseline and the first, middle and last sample times under it. A gap (a sample whose
// stamp is no valid time) shows no bar. Lines end without blanks and with a line feed. Below the
// width the scale and names need, the chart keeps one sample and runs wider.
std::string TrendChartText(const TrendLog& log, const ZoneParams& zone, int zoneIndex, int width);
