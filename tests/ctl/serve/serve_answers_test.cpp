// What a probe answers: the time it has from the scrape's header, a target the sites file does
// not name, and the metrics of a read or of its failure.
#include "ctl/serve/serve_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ServeAnswers, AProbeHasTheScrapesTimeOutLessAMargin) {
  const struct {
    const char* header;
    uint64_t ms;
  } cases[] = {
      {"", 9500},     {"10", 9500}, {"2", 1500},    {"1.5", 1125}, {"0.4", 300},
      {"abc", 9500},  {"-3", 9500}, {"0", 9500},    {"5s", 9500},  {"nan", 9500},
      {"1e9", 3599500},
  };
  for (const auto& c : cases) EXPECT_EQ(ProbeBudgetMs(c.header), c.ms) << c.header;
}

TEST(ServeAnswers, ATargetTheSitesFileDoesNotNameIsRefused) {
  const HttpAnswer unknown = UnknownTargetAnswer("nowhere\n<x>");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body.find('\n'), unknown.body.size() - 1);
  EXPECT_NE(unknown.body.find("nowhere"), std::string::npos);
  EXPECT_EQ(UnknownTargetAnswer("").status, 400);
}

TEST(ServeAnswers, AFailedReadAnswersUpZero) {
  Site site;
  site.name = "dairy";
  site.node = 3;
  ProbeAnswer failed;
  failed.failure = ProbeFailure::TIMEOUT;
  const HttpAnswer answer = ProbeAnswerText(site, failed, 1.25);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.contentType, "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_NE(answer.body.find("\nkvt_up{node=\"3\"} 0\n"), std::string::npos) << answer.body;
  EXPECT_EQ(answer.body.find("kvt_zone_"), std::string::npos);
}

TEST(ServeAnswers, AReadAnswersUpOneAndTheZones) {
  Site site;
  site.name = "north";
  site.port = "tcp:10.0.1.20:4001";
  site.labels = {{"region", "east"}};
  ProbeAnswer read;
  read.system.setZoneCount(2);
  read.zones[1].setLocation("FREEZER 1   ");
  const HttpAnswer answer = ProbeAnswerText(site, read, 0.5);
  EXPECT_NE(answer.body.find("\nkvt_up{node=\"1\",region=\"east\"} 1\n"), std::string::npos)
      << answer.body;
  EXPECT_NE(answer.body.find("region=\"east\",zone=\"2\",zone_name=\"FREEZER 1\""),
            std::string::npos);
  // The target is Prometheus's to name: no port label of the exporter's own.
  EXPECT_EQ(answer.body.find("port="), std::string::npos);
  EXPECT_EQ(answer.body.find("zone=\"3\""), std::string::npos);
}

}  // namespace
