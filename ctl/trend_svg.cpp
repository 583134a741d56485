#include "ctl/trend_svg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "ctl/markup_text.h"
#include "ctl/trend_chart_text.h"
#include "model/digit_stamp.h"
#include "model/trend_chart.h"

namespace {

// The picture and the plot inside it, in SVG user units.
constexpr double kWidth = 800, kHeight = 420;
constexpr double kPlotLeft = 80, kPlotRight = 710, kPlotTop = 50, kPlotBottom = 350;
constexpr int kScaleTicks = 4;        // the scale is marked at every quarter of its top
constexpr double kLabelSpacing = 14;  // between the baselines of two level names (font 12)
// Neighbouring samples further apart in time than this many of the usual intervals are drawn
// apart: the line breaks there and the break is marked with the time between them.
constexpr int64_t kBreakIntervals = 3;
constexpr double kBreakLabelSpacing = 50;  // the least room between two break labels

constexpr const char* kLevelColors[TREND_LEVEL_COUNT] = {"#c89600", "#e06000", "#c00000"};
constexpr const char* kLevelClasses[TREND_LEVEL_COUNT] = {"leak", "spill", "evac"};

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string number = text;
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  return number == "-0" ? "0" : number;
}

double SampleX(int sample) {
  return kPlotLeft + (kPlotRight - kPlotLeft) * sample / (TREND_SAMPLE_COUNT - 1);
}

double PpmY(const TrendChart& chart, double ppm) {
  return kPlotBottom - (kPlotBottom - kPlotTop) * ppm / static_cast<double>(chart.scaleTop);
}

void Text(std::string* svg, double x, double y, const char* anchor, const std::string& text,
          const char* extra = "") {
  *svg += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\"" +
          extra + ">" + MarkupEscaped(text) + "</text>\n";
}

void Line(std::string* svg, double x1, double y1, double x2, double y2, const char* attributes) {
  *svg += "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) +
          "\" y2=\"" + Number(y2) + "\" " + attributes + "/>\n";
}

// The baselines of the level names, levels lowest first (their lines' y falling): each at its
// line, moved apart where two would overlap (upwards, then down from the picture's top where
// they run out of room), so that no name covers another.
std::vector<double> LevelNameBaselines(const std::vector<double>& lineY) {
  std::vector<double> y(lineY.size());
  for (size_t i = 0; i < y.size(); ++i) {
    y[i] = lineY[i] + 4;
    if (i > 0) y[i] = std::min(y[i], y[i - 1] - kLabelSpacing);
  }
  const double highest = kPlotTop - 10;
  for (size_t i = y.size(); i-- > 0;) {
    if (y[i] < highest) y[i] = highest;
    if (i + 1 < y.size()) y[i] = std::max(y[i], y[i + 1] + kLabelSpacing);
  }
  return y;
}

// A sample's time in seconds from 1970, or false for a gap.
bool SampleSeconds(const TrendChartSample& sample, int64_t* seconds) {
  StampTime t;
  if (sample.gap || !DecodeDigitStamp(sample.time, &t)) return false;
  *seconds =
      ((pc::DaysSinceEpoch(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
  return true;
}

// A break in time after sample `after`: the next sample with a time, `next`, came `seconds`
// later (negative where the clock was set back).
struct TimeBreak {
  int after, next;
  int64_t seconds;
};

// The breaks: neighbouring samples with times (gaps between them skipped) further apart than
// kBreakIntervals times the median of the intervals, or in the wrong order.
std::vector<TimeBreak> TimeBreaks(const TrendChart& chart) {
  std::vector<TimeBreak> intervals;
  int previous = -1;
  int64_t previousSeconds = 0;
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    int64_t seconds = 0;
    if (!SampleSeconds(chart.samples[i], &seconds)) continue;
    if (previous >= 0) intervals.push_back({previous, i, seconds - previousSeconds});
    previous = i;
    previousSeconds = seconds;
  }
  std::vector<int64_t> forward;
  for (const TimeBreak& b : intervals) {
    if (b.seconds > 0) forward.push_back(b.seconds);
  }
  if (forward.empty()) return {};
  std::nth_element(forward.begin(), forward.begin() + forward.size() / 2, forward.end());
  const int64_t usual = forward[forward.size() / 2];
  std::vector<TimeBreak> breaks;
  for (const TimeBreak& b : intervals) {
    if (b.seconds < 0 || b.seconds > kBreakIntervals * usual) breaks.push_back(b);
  }
  return breaks;
}

// "45 min", "32 h", "9 d"; "clock set back" for a negative time.
std::string DurationText(int64_t seconds) {
  if (seconds < 0) return "clock set back";
  const int64_t minutes = (seconds + 30) / 60;
  if (minutes < 120) return std::to_string(minutes) + " min";
  const int64_t hours = (minutes + 30) / 60;
  if (hours < 72) return std::to_string(hours) + " h";
  return std::to_string((hours + 12) / 24) + " d";
}

// The document's head: the XML declaration, the picture's size, its title and a white ground.
// In an HTML page: the svg element without the declaration, its size and font left to the
// page's style.
void Head(std::string* svg, const std::string& title, SvgUse use) {
  if (use == SvgUse::DOCUMENT) {
    *svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    *svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) +
            "\" height=\"" + Number(kHeight) + "\" viewBox=\"0 0 " + Number(kWidth) + " " +
            Number(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  } else {
    *svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"trend-chart\" viewBox=\"0 0 " +
            Number(kWidth) + " " + Number(kHeight) + "\">\n";
  }
  *svg += "<title>" + MarkupEscaped(title) + "</title>\n";
  *svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  Text(svg, kWidth / 2, 28, "middle", title, " class=\"title\" font-size=\"16\"");
}

// The scale: a mark and a faint rule at every quarter, the unit above it.
void Scale(std::string* svg, const TrendChart& chart) {
  *svg += "<g class=\"scale\">\n";
  for (int tick = 0; tick <= kScaleTicks; ++tick) {
    const double ppm = static_cast<double>(chart.scaleTop) * tick / kScaleTicks;
    const double y = PpmY(chart, ppm);
    if (tick > 0) Line(svg, kPlotLeft, y, kPlotRight, y, "stroke=\"#e0e0e0\"");
    Line(svg, kPlotLeft - 5, y, kPlotLeft, y, "stroke=\"black\"");
    Text(svg, kPlotLeft - 8, y + 4, "end", Number(ppm));
  }
  Text(svg, kPlotLeft, kPlotTop - 12, "middle", "PPM");
  *svg += "</g>\n";
}

// The y axis at the plot's left, the x axis along its bottom.
void Axes(std::string* svg) {
  *svg += "<g class=\"axes\" stroke=\"black\">\n";
  Line(svg, kPlotLeft, kPlotTop, kPlotLeft, kPlotBottom, "class=\"y-axis\"");
  Line(svg, kPlotLeft, kPlotBottom, kPlotRight, kPlotBottom, "class=\"x-axis\"");
  *svg += "</g>\n";
}

// A level's dashed line across the plot at y, and its name and PPM at the right on baseline nameY.
void Level(std::string* svg, const TrendChart& chart, int level, double y, double nameY) {
  const std::string attributes = std::string("class=\"level ") + kLevelClasses[level] +
                                 "\" stroke=\"" + kLevelColors[level] +
                                 "\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\"";
  Line(svg, kPlotLeft, y, kPlotRight, y, attributes.c_str());
  const std::string fill = std::string(" class=\"level-name ") + kLevelClasses[level] +
                           "\" fill=\"" + kLevelColors[level] + "\"";
  Text(svg, kPlotRight + 6, nameY, "start",
       std::string(TrendLevelName(level)) + " " + std::to_string(chart.levelPpm[level]),
       fill.c_str());
}

// The levels on the scale (those above its top left out), each named at the right end of its
// line, the names apart.
void Levels(std::string* svg, const TrendChart& chart) {
  std::vector<int> shownLevels;
  std::vector<double> lineY;
  for (int level = 0; level < TREND_LEVEL_COUNT; ++level) {
    if (chart.levelPpm[level] > chart.scaleTop) continue;
    shownLevels.push_back(level);
    lineY.push_back(PpmY(chart, chart.levelPpm[level]));
  }
  const std::vector<double> nameY = LevelNameBaselines(lineY);
  *svg += "<g class=\"levels\">\n";
  for (size_t k = 0; k < shownLevels.size(); ++k)
    Level(svg, chart, shownLevels[k], lineY[k], nameY[k]);
  *svg += "</g>\n";
}

// The breaks in time, each a dashed rule halfway between its samples with the time between
// them above the plot (a label only where there is room for it). Returns, for each sample,
// whether the line breaks after it.
std::vector<bool> TimeBreakRules(std::string* svg, const TrendChart& chart) {
  const std::vector<TimeBreak> breaks = TimeBreaks(chart);
  std::vector<bool> breakAfter(TREND_SAMPLE_COUNT, false);
  *svg += "<g class=\"time-breaks\">\n";
  double lastLabelX = -kBreakLabelSpacing;
  for (const TimeBreak& b : breaks) {
    breakAfter[static_cast<size_t>(b.after)] = true;
    const double x = (SampleX(b.after) + SampleX(b.next)) / 2;
    Line(svg, x, kPlotTop, x, kPlotBottom,
         "class=\"time-break\" stroke=\"#808080\" stroke-dasharray=\"2 3\"");
    if (x - lastLabelX >= kBreakLabelSpacing) {
      Text(svg, x, kPlotTop - 4, "middle", DurationText(b.seconds),
           " class=\"time-break-label\" fill=\"#606060\" font-size=\"10\"");
      lastLabelX = x;
    }
  }
  *svg += "</g>\n";
  return breakAfter;
}

// The samples first to end (not included) as one run: a dot for one sample, else a polyline.
void SampleRun(std::string* svg, const TrendChart& chart, int first, int end) {
  if (end - first == 1) {
    *svg += "<circle class=\"trend-point\" cx=\"" + Number(SampleX(first)) + "\" cy=\"" +
            Number(PpmY(chart, chart.samples[first].ppm)) + "\" r=\"2\" fill=\"#1f4e9c\"/>\n";
    return;
  }
  *svg += "<polyline class=\"trend\" points=\"";
  for (int k = first; k < end; ++k) {
    if (k > first) *svg += ' ';
    *svg += Number(SampleX(k)) + "," + Number(PpmY(chart, chart.samples[k].ppm));
  }
  *svg += "\"/>\n";
}

// The samples: a run for each stretch between gaps and breaks (breakAfter from TimeBreakRules).
void Samples(std::string* svg, const TrendChart& chart, const std::vector<bool>& breakAfter) {
  *svg += "<g class=\"samples\" stroke=\"#1f4e9c\" fill=\"none\" stroke-width=\"1.5\">\n";
  for (int i = 0; i < TREND_SAMPLE_COUNT;) {
    if (chart.samples[i].gap) {
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < TREND_SAMPLE_COUNT && !chart.samples[end].gap &&
           !breakAfter[static_cast<size_t>(end - 1)]) {
      ++end;
    }
    SampleRun(svg, chart, i, end);
    i = end;
  }
  *svg += "</g>\n";
}

// The first, middle and last sample times under the axis, each with a mark.
void SampleTimes(std::string* svg, const TrendChart& chart) {
  const TrendView all;
  const int samples[3] = {all.first, all.Middle(), all.Last()};
  const char* anchors[3] = {"start", "middle", "end"};
  *svg += "<g class=\"times\">\n";
  for (int k = 0; k < 3; ++k) {
    const int sample = samples[k];
    Line(svg, SampleX(sample), kPlotBottom, SampleX(sample), kPlotBottom + 5, "stroke=\"black\"");
    Text(svg, SampleX(sample), kPlotBottom + 20, anchors[k],
         DigitStampText(chart.samples[sample].time));
  }
  *svg += "</g>\n";
}

}  // namespace

std::string TrendChartSvg(const TrendLog& log, const ZoneParams& zone, int zoneIndex, SvgUse use) {
  const TrendChart chart = MakeTrendChart(log, zone);
  std::string svg;
  Head(&svg, TrendChartTitle(zone, zoneIndex), use);
  Scale(&svg, chart);
  Axes(&svg);
  Levels(&svg, chart);
  const std::vector<bool> breakAfter = TimeBreakRules(&svg, chart);
  Samples(&svg, chart, breakAfter);
  SampleTimes(&svg, chart);
  svg += "</svg>\n";
  return svg;
}
