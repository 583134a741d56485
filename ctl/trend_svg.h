// kvtctl's trend chart as a standalone SVG picture, for a service report.
#pragma once

#include <string>

#include "model/blocks.h"

// The zone's 100 samples, oldest on the left, one step apart, as a line (a polyline for each run
// of samples between gaps and breaks, a dot for a run of one; a gap is a sample whose stamp is no
// valid time), on a PPM scale from 0 to the round top of the samples and the EVAC LEVEL, with the
// axes, the zone's LEAK, SPILL and EVAC levels as lines with their names (moved apart where they
// would overlap), the first, middle and last sample times and the title of TrendChartTitle.
// Where neighbouring samples lie far apart in time (more than 3 of the usual intervals between
// samples, or the clock set back) the line breaks, and a dashed rule between them is labelled
// with the time between ("32 h"). One SVG document (UTF-8, texts escaped) that needs no other
// file and holds no script. IN_HTML: the svg element for an HTML page, without the XML
// declaration, its size and font given by the page's style (the class "trend-chart").
enum class SvgUse { DOCUMENT, IN_HTML };
std::string TrendChartSvg(const TrendLog& log, const ZoneParams& zone, int zoneIndex,
                          SvgUse use = SvgUse::DOCUMENT);
