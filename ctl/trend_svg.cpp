#include "ctl/trend_svg.h"

#include <cstdio>
#include <string_view>

#include "ctl/trend_chart_text.h"
#include "model/digit_stamp.h"
#include "model/trend_chart.h"

namespace {

// The picture and the plot inside it, in SVG user units.
constexpr double kWidth = 800, kHeight = 420;
constexpr double kPlotLeft = 80, kPlotRight = 710, kPlotTop = 50, kPlotBottom = 350;
constexpr int kScaleTicks = 4;  // the scale is marked at every quarter of its top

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

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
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
          extra + ">" + Escaped(text) + "</text>\n";
}

void Line(std::string* svg, double x1, double y1, double x2, double y2, const char* attributes) {
  *svg += "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) +
          "\" y2=\"" + Number(y2) + "\" " + attributes + "/>\n";
}

}  // namespace

std::string TrendChartSvg(const TrendLog& log, const ZoneParams& zone, int zoneIndex) {
  const TrendChart chart = MakeTrendChart(log, zone);
  const std::string title = TrendChartTitle(zone, zoneIndex);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" +
         Number(kHeight) + "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(kHeight) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + Escaped(title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  Text(&svg, kWidth / 2, 28, "middle", title, " class=\"title\" font-size=\"16\"");

  // The scale: a mark and a faint rule at every quarter, the unit above it.
  svg += "<g class=\"scale\">\n";
  for (int tick = 0; tick <= kScaleTicks; ++tick) {
    const double ppm = static_cast<double>(chart.scaleTop) * tick / kScaleTicks;
    const double y = PpmY(chart, ppm);
    if (tick > 0) Line(&svg, kPlotLeft, y, kPlotRight, y, "stroke=\"#e0e0e0\"");
    Line(&svg, kPlotLeft - 5, y, kPlotLeft, y, "stroke=\"black\"");
    Text(&svg, kPlotLeft - 8, y + 4, "end", Number(ppm));
  }
  Text(&svg, kPlotLeft, kPlotTop - 12, "middle", "PPM");
  svg += "</g>\n";

  svg += "<g class=\"axes\" stroke=\"black\">\n";
  Line(&svg, kPlotLeft, kPlotTop, kPlotLeft, kPlotBottom, "class=\"y-axis\"");
  Line(&svg, kPlotLeft, kPlotBottom, kPlotRight, kPlotBottom, "class=\"x-axis\"");
  svg += "</g>\n";

  // The levels on the scale, each named at the right end of its line.
  svg += "<g class=\"levels\">\n";
  for (int level = 0; level < TREND_LEVEL_COUNT; ++level) {
    const uint16_t ppm = chart.levelPpm[level];
    if (ppm > chart.scaleTop) continue;
    const double y = PpmY(chart, ppm);
    const std::string attributes = std::string("class=\"level ") + kLevelClasses[level] +
                                   "\" stroke=\"" + kLevelColors[level] +
                                   "\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\"";
    Line(&svg, kPlotLeft, y, kPlotRight, y, attributes.c_str());
    const std::string fill = std::string(" class=\"level-name ") + kLevelClasses[level] +
                             "\" fill=\"" + kLevelColors[level] + "\"";
    Text(&svg, kPlotRight + 6, y + 4, "start",
         std::string(TrendLevelName(level)) + " " + std::to_string(ppm), fill.c_str());
  }
  svg += "</g>\n";

  // The samples: a polyline for each run between gaps, a dot for a run of one.
  svg += "<g class=\"samples\" stroke=\"#1f4e9c\" fill=\"none\" stroke-width=\"1.5\">\n";
  for (int i = 0; i < TREND_SAMPLE_COUNT;) {
    if (chart.samples[i].gap) {
      ++i;
      continue;
    }
    int end = i;
    while (end < TREND_SAMPLE_COUNT && !chart.samples[end].gap) ++end;
    if (end - i == 1) {
      svg += "<circle class=\"trend-point\" cx=\"" + Number(SampleX(i)) + "\" cy=\"" +
             Number(PpmY(chart, chart.samples[i].ppm)) + "\" r=\"2\" fill=\"#1f4e9c\"/>\n";
    } else {
      svg += "<polyline class=\"trend\" points=\"";
      for (int k = i; k < end; ++k) {
        if (k > i) svg += ' ';
        svg += Number(SampleX(k)) + "," + Number(PpmY(chart, chart.samples[k].ppm));
      }
      svg += "\"/>\n";
    }
    i = end;
  }
  svg += "</g>\n";

  // The first, middle and last sample times under the axis.
  const TrendView all;
  const int samples[3] = {all.first, all.Middle(), all.Last()};
  const char* anchors[3] = {"start", "middle", "end"};
  svg += "<g class=\"times\">\n";
  for (int k = 0; k < 3; ++k) {
    const int sample = samples[k];
    Line(&svg, SampleX(sample), kPlotBottom, SampleX(sample), kPlotBottom + 5, "stroke=\"black\"");
    Text(&svg, SampleX(sample), kPlotBottom + 20, anchors[k],
         DigitStampText(chart.samples[sample].time));
  }
  svg += "</g>\n";
  svg += "</svg>\n";
  return svg;
}
