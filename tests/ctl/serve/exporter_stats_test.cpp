// The exporter's own metrics and its status page.
#include "ctl/serve/exporter_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "ctl/serve/status_page.h"

namespace {

ProbeAnswer Failure(ProbeFailure failure, const std::string& detail) {
  ProbeAnswer answer;
  answer.failure = failure;
  answer.detail = detail;
  return answer;
}

bool Has(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos || text.rfind(line + "\n", 0) == 0;
}

TEST(ExporterStats, CountsProbesBySiteResultAndReasonWithTheirDurations) {
  ExporterStats stats;
  stats.Probed("north", ProbeAnswer{}, 0.3, 1000);
  stats.Probed("north", ProbeAnswer{}, 0.7, 2000);
  stats.Probed("dairy", Failure(ProbeFailure::TIMEOUT, "TIME OUT ERROR"), 1.9, 3000);
  stats.Probed("dairy", Failure(ProbeFailure::DEADLINE, "late"), 9.6, 4000);
  stats.QueueWait("tcp:10.0.0.5:4001", 0.25);
  stats.QueueWait("tcp:10.0.0.5:4001", 0.5);
  ExporterGauges gauges;
  gauges.sites = 3;
  gauges.probesInFlight = 2;
  gauges.workers = 4;
  gauges.lastReloadOk = false;
  gauges.lastReloadUnix = 1700000000;
  const std::string text = stats.MetricsText(gauges);
  EXPECT_TRUE(Has(text, "kvt_exporter_build_info{version=\"" KVT_VERSION "\"} 1")) << text;
  EXPECT_TRUE(Has(text, "kvt_exporter_probes_total{site=\"north\",result=\"success\"} 2"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probes_total{site=\"dairy\",result=\"failure\"} 2"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_failures_total{site=\"dairy\",reason=\"timeout\"} 1"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_failures_total{site=\"dairy\",reason=\"deadline\"} 1"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_bucket{le=\"0.25\"} 0"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_bucket{le=\"0.5\"} 1"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_bucket{le=\"2\"} 3"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_bucket{le=\"7.5\"} 3"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_bucket{le=\"10\"} 4"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_bucket{le=\"+Inf\"} 4"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_sum 12.5"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probe_duration_seconds_count 4"));
  EXPECT_TRUE(Has(text, "kvt_exporter_queue_wait_seconds_sum{line=\"tcp:10.0.0.5:4001\"} 0.75"));
  EXPECT_TRUE(Has(text, "kvt_exporter_queue_wait_seconds_count{line=\"tcp:10.0.0.5:4001\"} 2"));
  EXPECT_TRUE(Has(text, "kvt_exporter_probes_in_flight 2"));
  EXPECT_TRUE(Has(text, "kvt_exporter_workers 4"));
  EXPECT_TRUE(Has(text, "kvt_exporter_sites 3"));
  EXPECT_TRUE(Has(text, "kvt_exporter_config_last_reload_successful 0"));
  EXPECT_TRUE(Has(text, "kvt_exporter_config_last_reload_success_timestamp_seconds 1700000000"));
  LastProbe last;
  ASSERT_TRUE(stats.Last("dairy", &last));
  EXPECT_FALSE(last.ok);
  EXPECT_EQ(last.reason, "deadline");
  EXPECT_EQ(last.unixMs, 4000);
  EXPECT_FALSE(stats.Last("freezer", &last));
}

TEST(ExporterStats, LabelValuesAndPageTextsAreEscaped) {
  EXPECT_EQ(PrometheusLabelValue("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
  EXPECT_EQ(HtmlText("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
  EXPECT_EQ(UrlQueryValue("a b&c=d#e%"), "a%20b%26c%3Dd%23e%25");
  EXPECT_EQ(UrlQueryValue("north-store:1_a.b"), "north-store:1_a.b");
}

TEST(StatusPage, ListsEverySiteWithItsLastProbeAndALinkToProbeIt) {
  ExporterStats stats;
  stats.Probed("north", ProbeAnswer{}, 0.412, 1767225600000);
  stats.Probed("dairy", Failure(ProbeFailure::TIMEOUT, "TIME OUT ERROR <node 2>"), 1.5,
               1767225601000);
  std::vector<Site> sites(3);
  sites[0].name = "north";
  sites[0].port = "tcp:10.0.1.20:4001";
  sites[1].name = "dairy";
  sites[1].port = "/dev/ttyUSB0";
  sites[1].node = 2;
  sites[2].name = "hall";
  sites[2].port = "tcp:h:1";
  const std::string page = StatusPage(sites, stats);
  EXPECT_NE(page.find("<tr><td>north</td><td>tcp:10.0.1.20:4001</td><td>1</td><td>2026-01-01 "
                      "00:00:00 UTC</td><td>up</td><td>0.412 s</td><td><a "
                      "href=\"/probe?target=north\">probe</a></td></tr>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<td>down: timeout (TIME OUT ERROR &lt;node 2&gt;)</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>hall</td><td>tcp:h:1</td><td>1</td><td>never</td><td>-</td>"),
            std::string::npos);
  EXPECT_EQ(page.find("<node"), std::string::npos);
}

}  // namespace
