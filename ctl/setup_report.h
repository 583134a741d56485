// kvtctl's reports of a device image's setup: the overview as aligned plain text (status, show),
// the calibration table as text (show), and both as one JSON document (--json). Texts are the
// overview's and the edit windows' own, from model/; code page 437 is decoded to UTF-8.
#pragma once

#include <string>

#include "model/device_image.h"

// The system box's labels and values (REV first, then as the overview lists them, with their
// units), the status values, and the zone table with the configured zones only (zoneCount, at
// most 16), under the overview's column headings. Lines end in '\n', without trailing blanks.
std::string OverviewText(const DeviceBlocks& image);

// The calibration table as the calibration window names it: each gas with its factor, the user
// gases also with their name and curve.
std::string CalibrationText(const CalTable& cal);

// {"system": {...}, "status": {...}, "zones": [{"zone": 1, ...}, ...configured zones],
//  "calibration": {"gases": [...], "userGases": [...]} only withCalibration}.
std::string OverviewJson(const DeviceBlocks& image, bool withCalibration);

// The zones the overview shows: zoneCount, at most 16.
int ConfiguredZones(const SystemParams& system);
