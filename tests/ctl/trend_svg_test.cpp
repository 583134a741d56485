#include "ctl/trend_svg.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/digit_stamp.h"
#include "support/trend_fixture.h"

namespace {

using namespace trend_fixture;

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::string Attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? "" : it->second;
  }
  double Number(const std::string& key) const { return std::stod(Attribute(key)); }
  bool HasClass(const std::string& name) const {
    std::istringstream classes(Attribute("class"));
    for (std::string c; classes >> c;) {
      if (c == name) return true;
    }
    return false;
  }
};

// The document's elements in order, as expat reads them; ok false when it is not well-formed XML.
struct Document {
  bool ok = false;
  std::string error;
  std::string root;
  std::vector<Element> elements;
  std::vector<const Element*> All(const std::string& name, const std::string& cls = "") const {
    std::vector<const Element*> found;
    for (const Element& e : elements) {
      if (e.name == name && (cls.empty() || e.HasClass(cls))) found.push_back(&e);
    }
    return found;
  }
};

Document Parse(const std::string& xml) {
  struct State {
    Document doc;
    std::vector<size_t> open;
  } state;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        State& s = *static_cast<State*>(data);
        Element e;
        e.name = name;
        for (int i = 0; attributes[i]; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
        if (s.doc.elements.empty()) s.doc.root = name;
        s.open.push_back(s.doc.elements.size());
        s.doc.elements.push_back(std::move(e));
      },
      [](void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    State& s = *static_cast<State*>(data);
    if (!s.open.empty()) s.doc.elements[s.open.back()].text.append(text, length);
  });
  state.doc.ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  if (!state.doc.ok) state.doc.error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return state.doc;
}

std::vector<std::pair<double, double>> Points(const Element& polyline) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(polyline.Attribute("points"));
  for (std::string pair; in >> pair;) {
    const size_t comma = pair.find(',');
    points.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
  }
  return points;
}

TEST(TrendSvgTest, PointsFollowTheSamplesAndBreakAtTheGap) {
  const Document doc = Parse(TrendChartSvg(RiseLog(37), RiseZone(), 4));
  ASSERT_TRUE(doc.ok) << doc.error;
  EXPECT_EQ(doc.root, "svg");
  EXPECT_EQ(doc.elements[0].Attribute("xmlns"), "http://www.w3.org/2000/svg");

  // The axes: the scale runs from 0 on the x axis to the top (1000 PPM) at the y axis's top.
  const auto yAxis = doc.All("line", "y-axis");
  const auto xAxis = doc.All("line", "x-axis");
  ASSERT_EQ(yAxis.size(), 1u);
  ASSERT_EQ(xAxis.size(), 1u);
  const double left = yAxis[0]->Number("x1");
  const double baseline = xAxis[0]->Number("y1");
  const double top = std::min(yAxis[0]->Number("y1"), yAxis[0]->Number("y2"));
  const double right = xAxis[0]->Number("x2");
  ASSERT_LT(top, baseline);
  ASSERT_LT(left, right);
  auto y = [&](double ppm) { return baseline - (baseline - top) * ppm / kScaleTop; };
  const double step = (right - left) / 99;

  // Two runs: samples 0 to 69 and 71 to 99, the gap (and its 65535 PPM) left out.
  const auto lines = doc.All("polyline", "trend");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(doc.All("circle").empty());
  const int firstSample[2] = {0, kGap + 1};
  const size_t count[2] = {kGap, TREND_SAMPLE_COUNT - kGap - 1};
  double lastX = -1;
  for (int run = 0; run < 2; ++run) {
    const auto points = Points(*lines[run]);
    ASSERT_EQ(points.size(), count[run]) << run;
    for (size_t k = 0; k < points.size(); ++k) {
      const int sample = firstSample[run] + static_cast<int>(k);
      SCOPED_TRACE(sample);
      EXPECT_GT(points[k].first, lastX) << "oldest to newest, left to right";
      lastX = points[k].first;
      EXPECT_NEAR(points[k].first, left + step * sample, 0.01);
      EXPECT_NEAR(points[k].second, y(RisePpm(sample)), 0.01);
      EXPECT_GE(points[k].second, top - 0.01);
    }
  }
  EXPECT_NEAR(Points(*lines[0])[0].second, baseline, 0.01) << "0 PPM on the x axis";

  // The levels: a line across the plot at each level, named at its right end.
  const struct {
    const char* cls;
    const char* name;
    double ppm;
  } levels[] = {{"leak", "LEAK", kLeak}, {"spill", "SPILL", kSpill}, {"evac", "EVAC", kEvac}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.name);
    const auto line = doc.All("line", l.cls);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_TRUE(line[0]->HasClass("level"));
    EXPECT_NEAR(line[0]->Number("y1"), y(l.ppm), 0.01);
    EXPECT_NEAR(line[0]->Number("y2"), y(l.ppm), 0.01);
    EXPECT_NEAR(line[0]->Number("x1"), left, 0.01);
    EXPECT_NEAR(line[0]->Number("x2"), right, 0.01);
    const auto name = doc.All("text", l.cls);
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0]->text.rfind(l.name, 0), 0u) << name[0]->text;
    EXPECT_GE(name[0]->Number("x"), right);
    EXPECT_NEAR(name[0]->Number("y"), y(l.ppm), 10);
  }

  // The scale's marks, the title and the first, middle and last times.
  std::vector<std::string> texts;
  for (const Element* t : doc.All("text")) texts.push_back(t->text);
  for (const char* expected :
       {"0", "250", "500", "750", "1000", "ZONE 05 TREND CHART  MACHINE RM", "11/28/2003 00:00:00",
        "11/28/2003 12:15:00", "11/29/2003 00:45:00"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
  ASSERT_EQ(doc.All("title").size(), 1u);
  EXPECT_EQ(doc.All("title")[0]->text, "ZONE 05 TREND CHART  MACHINE RM");
  EXPECT_TRUE(doc.All("script").empty());
  EXPECT_TRUE(doc.All("image").empty());
  for (const Element& e : doc.elements) {
    for (const auto& [key, value] : e.attributes) {
      EXPECT_EQ(key.find("href"), std::string::npos) << "no link to another file: " << e.name;
    }
  }
}

TEST(TrendSvgTest, LonelySamplesAreDotsAndTextsAreEscaped) {
  TrendLog log = FlatLog();  // 0 PPM, valid stamps; sample i in slot i
  for (int slot : {0, 1, 3}) log.setSampleTime(slot, DigitStamp{});  // gaps around sample 2
  log.setSamplePpm(2, 7);
  ZoneParams zone;
  zone.setLocation("A<B>&\"C'\x01");
  const std::string svg = TrendChartSvg(log, zone, 0);
  const Document doc = Parse(svg);
  ASSERT_TRUE(doc.ok) << doc.error << "\n" << svg;
  const std::string title = "ZONE 01 TREND CHART  A<B>&\"C'\u263A";
  EXPECT_EQ(doc.All("title")[0]->text, title);
  EXPECT_EQ(doc.All("text", "title")[0]->text, title);

  const double left = doc.All("line", "y-axis")[0]->Number("x1");
  const double right = doc.All("line", "x-axis")[0]->Number("x2");
  const double baseline = doc.All("line", "x-axis")[0]->Number("y1");
  const double top = doc.All("line", "y-axis")[0]->Number("y1");
  const auto dots = doc.All("circle", "trend-point");
  ASSERT_EQ(dots.size(), 1u) << "sample 2 alone between gaps";
  EXPECT_NEAR(dots[0]->Number("cx"), left + (right - left) * 2 / 99, 0.01);
  EXPECT_NEAR(dots[0]->Number("cy"), baseline - (baseline - top) * 7 / 10, 0.01) << "top 10";
  const auto runs = doc.All("polyline", "trend");
  ASSERT_EQ(runs.size(), 1u);
  const auto points = Points(*runs[0]);
  ASSERT_EQ(points.size(), 96u) << "samples 4 to 99";
  EXPECT_NEAR(points[0].first, left + (right - left) * 4 / 99, 0.01);
  EXPECT_NEAR(points[0].second, baseline, 0.01);
  EXPECT_NEAR(points.back().first, right, 0.01);
}

// Level names that would stand on one another are moved apart, within the picture.
TEST(TrendSvgTest, LevelNamesNeverOverlap) {
  const struct {
    const char* what;
    uint16_t leak, spill, evac, peak;
  } cases[] = {
      {"SPILL 250 over LEAK 100 on a 5000 scale", 100, 250, 5000, 5000},
      {"all three at 0", 0, 0, 0, 0},
      {"all three at the top", 998, 999, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrendLog log = FlatLog();
    log.setSamplePpm(10, c.peak);
    ZoneParams zone = RiseZone();
    zone.setLeakLevelPpm(c.leak);
    zone.setSpillLevelPpm(c.spill);
    zone.setEvacLevelPpm(c.evac);
    const Document doc = Parse(TrendChartSvg(log, zone, 0));
    ASSERT_TRUE(doc.ok) << doc.error;
    const auto names = doc.All("text", "level-name");
    ASSERT_EQ(names.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_GE(names[i]->Number("y"), 12) << names[i]->text << " within the picture";
      for (size_t k = i + 1; k < names.size(); ++k) {
        EXPECT_GE(std::abs(names[i]->Number("y") - names[k]->Number("y")), 12)
            << names[i]->text << " and " << names[k]->text;
      }
    }
    // Each name stays beside its own line where there is room: the lowest at its line.
    const double leakLine = doc.All("line", "leak")[0]->Number("y1");
    if (c.leak < 900) {
      EXPECT_NEAR(doc.All("text", "leak")[0]->Number("y"), leakLine + 4, 0.01);
    }
  }
}

// Samples whose stamps lie far apart in time are not drawn as neighbours: the line breaks and
// the break is marked with the time between them.
TEST(TrendSvgTest, AFarGapInTimeBreaksTheLineAndIsMarked) {
  const struct {
    const char* what;
    int shiftMinutes;  // of samples 50 to 99
    const char* label;
  } cases[] = {{"32 hours later", 32 * 60, "32 h"},
               {"the clock set back", -2 * 24 * 60, "clock set back"},
               {"two intervals: no break", 15, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrendLog log;  // sample i in slot i, every 15 minutes from 12/06/2003
    for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
      const int minutes = 5 * 24 * 60 + i * 15 + (i >= 50 ? c.shiftMinutes : 0);
      log.setSampleTime(
          i, MakeDigitStamp({2003, 12, 1 + minutes / 1440, minutes / 60 % 24, minutes % 60, 0}));
      log.setSamplePpm(i, static_cast<uint16_t>(i));
    }
    const Document doc = Parse(TrendChartSvg(log, RiseZone(), 0));
    ASSERT_TRUE(doc.ok) << doc.error;
    const double left = doc.All("line", "y-axis")[0]->Number("x1");
    const double right = doc.All("line", "x-axis")[0]->Number("x2");
    const auto runs = doc.All("polyline", "trend");
    const auto breaks = doc.All("line", "time-break");
    if (!c.label) {
      EXPECT_EQ(runs.size(), 1u);
      EXPECT_TRUE(breaks.empty());
      EXPECT_TRUE(doc.All("text", "time-break-label").empty());
      continue;
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Points(*runs[0]).size(), 50u);
    EXPECT_EQ(Points(*runs[1]).size(), 50u);
    ASSERT_EQ(breaks.size(), 1u);
    const double x = breaks[0]->Number("x1");
    EXPECT_GT(x, left + (right - left) * 49 / 99);
    EXPECT_LT(x, left + (right - left) * 50 / 99);
    const auto labels = doc.All("text", "time-break-label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text, c.label);
  }
}

// For an HTML page: the same picture as an svg element alone, without the XML declaration and
// with its size and font left to the page.
TEST(TrendSvgTest, InHtmlTheSamePictureAsAnElementAlone) {
  TrendLog log = FlatLog();
  log.setSamplePpm(5, 40);
  ZoneParams zone;
  zone.setLocation("HALL");
  zone.setLeakLevelPpm(25);
  const std::string file = TrendChartSvg(log, zone, 2);
  const std::string page = TrendChartSvg(log, zone, 2, SvgUse::IN_HTML);
  EXPECT_EQ(page.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"trend-chart\" "
                       "viewBox=\"0 0 800 420\">\n",
                       0),
            0u)
      << page;
  EXPECT_EQ(page.find("font-family"), std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_EQ(file.rfind("<?xml", 0), 0u);
  // Everything after the opening tag is the same.
  EXPECT_EQ(page.substr(page.find("<title>")), file.substr(file.find("<title>")));
  ASSERT_TRUE(Parse(page).ok) << page;
}

}  // namespace
