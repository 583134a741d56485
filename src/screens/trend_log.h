// Get Trend data: the trend log of one zone read from the monitor, shown as a scrolling list of
// its 100 samples, newest first, and saved on request as a text file of those lines in the
// current directory.
#pragma once

#include "model/blocks.h"
#include "model/trend_lines.h"

// The lines of the trend log read last, line 0 the newest sample; kept until the next read.
extern TrendLineTexts TrendLines;

// Fills TrendLines from log (FormatTrendLines).
void BuildTrendLines(const TrendLog& log);

// The KVT menu's Get Trend data command: a zone from the zone chooser, its trend log read from
// the monitor (a failed read ends the command after the link's notice, the old lines kept), the
// lines in a scrolling list however it is left (F2 there shows the chart of the samples and comes
// back to the list as it was), then SaveTrendPrompt. No key is queued.
void GetTrendCommand();
// Asks for a name of up to 8 characters and saves the trend lines under it, blanks removed, with
// ".txt" added. Escape, or a name that is empty once its blanks are gone, saves nothing.
void SaveTrendPrompt();
// Writes the trend file (TREND_FILE_SIZE bytes) to the current path + baseName + ".txt". An
// existing file is replaced only after YES to the overwrite question. A failure to create or to
// write the whole file asks the disk-error question: YES tries the whole save again, NO gives up,
// and the file that was there is left as it was. 1 when the file was written, else 0.
int SaveTrendFile(const char* baseName);
