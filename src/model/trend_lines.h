// A zone's trend log as text: one line per sample, newest first, and the trend file made of
// those lines, as Get Trend data lists and saves them.
#pragma once

#include "model/blocks.h"

// A trend line is the sample's stamp (19 characters), a comma and its PPM right-aligned in 5:
// "11/28/2003 09:05:07,    7". The stamp text keeps its 19 characters whatever its digits hold,
// so every line has its 25 characters.
inline constexpr int TREND_LINE_LENGTH = 25;
inline constexpr int TREND_LINE_SLOT = 30;
// A trend file: the 100 lines, newest first, each its 25 characters and CR LF.
inline constexpr int TREND_FILE_SIZE = TREND_SAMPLE_COUNT * (TREND_LINE_LENGTH + 2);

using TrendLineTexts = char[TREND_SAMPLE_COUNT][TREND_LINE_SLOT];

// Fills lines from log: line i is the sample i steps back round the ring from the newest
// (TrendSlot; a nextSample above 99 counts modulo 100), each zero-terminated.
void FormatTrendLines(const TrendLog& log, TrendLineTexts& lines);

// The bytes of the trend file of lines.
void TrendFileImage(const TrendLineTexts& lines, char (&image)[TREND_FILE_SIZE]);
