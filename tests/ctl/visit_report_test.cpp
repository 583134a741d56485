#include "ctl/visit_report.h"

#include <gtest/gtest.h>

#include <string>

#include "ctl/csv_text.h"
#include "ctl/field_text.h"
#include "ctl/markup_text.h"
#include "ctl/session_log_lines.h"
#include "ctl/report_fixture.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The fixture as found, and as left with the zone hold, zone 2's location and NH3's factor
// changed; read from the monitor, with a trend log for each of its three zones.
VisitRecord Visit() {
  VisitRecord r;
  r.reportTime = "2027-01-02 14:05:00 +0000";
  r.technician = "Jane Doe";
  r.hasAsFound = true;
  r.asFound = ReportFixture();
  r.asFoundSource = "arrival.cfg, saved 2027-01-02T13:00:00Z";
  r.asLeft = r.asFound;
  r.asLeft.system.setZoneHoldMinutes(30);
  r.asLeft.zones[1].setLocation("STORE ROOM");
  r.asLeft.cal.setCalFactor(8, 0.95f);
  r.asLeft.zones[0].setCurrentPpm(77);  // a reading: no change of the setup
  r.asLeftSource = "read from node 7 on sim";
  r.fromMonitor = true;
  r.trends.assign(3, TrendLog{});
  return r;
}

TEST(VisitReport, EachChangedFieldStandsBeforeAndAfter) {
  const VisitRecord r = Visit();
  const std::string html = VisitReportHtml(r);
  EXPECT_NE(html.find("<td class=\"changed\"><del>20 min</del> \u2192 <ins>30 min</ins></td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td class=\"changed\"><del>1.25</del> \u2192 <ins>0.95</ins></td>"),
            std::string::npos);
  const std::string oldLocation = FieldTextUtf8(r.asFound.zones[1].location());
  EXPECT_NE(html.find("<td class=\"changed\"><del>" + MarkupEscaped(oldLocation) +
                      "</del> \u2192 <ins>STORE ROOM</ins></td>"),
            std::string::npos);
  EXPECT_EQ(Count(html, "class=\"changed\""), 3u) << "the reading is no change";
  // The list of the changes, as diff names them.
  EXPECT_NE(html.find("<tr><td>system</td><td>ZONE HOLD</td><td>20 min</td><td>30 min</td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>calibration</td><td>NH3 CAL FACTOR</td><td>1.25</td><td>0.95</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>Jane Doe</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>arrival.cfg, saved 2027-01-02T13:00:00Z</td>"), std::string::npos);

  VisitRecord same = Visit();
  same.asFound = same.asLeft;
  const std::string unchanged = VisitReportHtml(same);
  EXPECT_EQ(Count(unchanged, "class=\"changed\""), 0u);
  EXPECT_NE(unchanged.find("No field of the setup changed."), std::string::npos);
  VisitRecord none = Visit();
  none.hasAsFound = false;
  EXPECT_NE(VisitReportHtml(none).find("No as-found setup given."), std::string::npos);
}

// One page that needs nothing else: style and charts inside, no script, no link, no image.
TEST(VisitReport, SelfContainedWithAChartPerZoneReadFromTheMonitor) {
  VisitRecord r = Visit();
  const std::string html = VisitReportHtml(r);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_NE(html.find("@page { size: A4;"), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link", "<img"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(Count(html, "<svg "), 3u);
  EXPECT_EQ(html.find("<?xml"), std::string::npos) << "no XML declaration inside the page";
  EXPECT_NE(html.find("ALARMS AT"), std::string::npos) << "the alarm log";

  r.fromMonitor = false;
  r.trends.clear();
  const std::string fromFile = VisitReportHtml(r);
  EXPECT_EQ(Count(fromFile, "<svg "), 0u);
  EXPECT_EQ(fromFile.find("ALARMS AT"), std::string::npos);
  EXPECT_NE(fromFile.find("FAULTS AT"), std::string::npos);
}

// Texts of the monitor and of the user come out as text: markup escaped, control bytes as
// their pictures, bytes that are no UTF-8 replaced.
TEST(VisitReport, HostileTextsAreEscaped) {
  VisitRecord r = Visit();
  r.asLeft.system.setLocation("<script>&\"'\x01");
  r.asLeft.zones[0].setLocation("</td><b\x1b");
  r.technician = "<img src=x>\x1b[31m\xff";
  r.note = "line 1\nline <2>\x07";
  r.hasSessionLog = true;
  r.sessionLogSource = "s.log";
  r.sessionLines.lines.push_back({"2027-01-02T13:40:50Z", "node 1", "<script>alert(1)</script>", "OK&"});
  const std::string html = VisitReportHtml(r);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<b\x1b"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;&amp;&quot;&#39;\u263A"), std::string::npos) << "☺ for 0x01";
  EXPECT_NE(html.find("&lt;/td&gt;&lt;b\u2190"), std::string::npos) << "code page 437's ← for 0x1B";
  EXPECT_NE(html.find("&lt;img src=x&gt;\u241B[31m\uFFFD"), std::string::npos);
  EXPECT_NE(html.find("line 1\nline &lt;2&gt;\u2407"), std::string::npos);
  EXPECT_NE(html.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td>OK&amp;</td>"),
            std::string::npos);
  for (char c : html) {
    EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
        << "a control byte " << int{c};
  }
}

TEST(VisitReport, MarkupEscapedTable) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&#39;"},
      {"\x01\x1f\x7f", "\u2401\u241F\u2421"},
      {"tab\there\n", "tab\u2409here\u240A"},
      {"\xc2\x85", "\uFFFD"},                       // C1 NEL
      {"\xc3\xa4\xe2\x86\x92", "\u00E4\u2192"},     // ä →
      {"\xc3", "\uFFFD"},                           // cut
      {"\xc0\xaf", "\uFFFD\uFFFD"},                 // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},       // a surrogate
      {"\xf0\x9f\x98\x80", "\U0001F600"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupEscaped(c.in), c.out) << c.in;
  EXPECT_EQ(MarkupEscaped("a\nb", true), "a\nb");
}

TEST(VisitReport, TheChangesAsCsv) {
  const VisitRecord r = Visit();
  std::vector<FieldDifference> d = SetupDifferences(r.asFound, r.asLeft, DiffScope::Setup);
  EXPECT_EQ(DifferencesCsv(d),
            "where,name,label,before,after,unit\n"
            "system,zoneHoldMinutes,ZONE HOLD,20,30,min\n" +
                CsvLine({"zone 2", "location", "LOCATION", FieldTextUtf8(r.asFound.zones[1].location()),
                           "STORE ROOM", ""}) +
                "calibration,calFactor[8],NH3 CAL FACTOR,1.25,0.95,\n");
  EXPECT_EQ(CsvLine({"a,b", "say \"hi\"", " pad", "two\nlines", "plain"}),
            "\"a,b\",\"say \"\"hi\"\"\",\" pad\",\"two\nlines\",plain\n");
}

// The visit's lines: those at or after its start, in the log's order.
TEST(VisitReport, TheSessionLogLinesOfTheVisit) {
  int64_t start = 0;
  ASSERT_TRUE(ParseUtcStamp("2027-01-02T13:40:50Z", &start));
  EXPECT_EQ(UtcStampText(start), "2027-01-02T13:40:50Z");
  const std::string log =
      "2027-01-02T13:40:49Z\tnode 1\tGet Setup\tOK\n"
      "2027-01-02T13:40:50Z\tnode 1\tGet Setup\tOK\n"
      "garbage\n"
      "2027-01-02T13:41:00Z\tnode 1\tmissing a field\n"
      "2027-02-30T00:00:00Z\tnode 1\tno such day\tOK\n"
      "2027-01-02T14:00:00Z\tnode 2\tSend Setup\tTIME OUT ERROR\r\n"
      "\n";
  const VisitLogLines visit = SessionLinesSince(log, start);
  ASSERT_EQ(visit.lines.size(), 2u);
  EXPECT_EQ(visit.lines[0].time, "2027-01-02T13:40:50Z");
  EXPECT_EQ(visit.lines[1].node, "node 2");
  EXPECT_EQ(visit.lines[1].operation, "Send Setup");
  EXPECT_EQ(visit.lines[1].result, "TIME OUT ERROR");
  EXPECT_EQ(visit.unreadable, 3);
  for (const char* bad : {"2027-01-02 13:40:50Z", "2027-01-02T13:40:50", "2027-13-01T00:00:00Z",
                          "2027-01-02T24:00:00Z", "2027-01-0xT00:00:00Z"}) {
    EXPECT_FALSE(ParseUtcStamp(bad, &start)) << bad;
  }
}

}  // namespace
