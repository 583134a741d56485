#include "ctl/scan_report.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace {

const std::vector<ScanAnswer> kAnswers = {
    {1, "KPW700 TAG  ", 1.5f, 4, {}},
    {12, "K\x81HLHAUS \"A\"", 2.25f, 16, {}},  // ü in code page 437
    {247, "", std::numeric_limits<float>::quiet_NaN(), 0, {}},
};

// Node 2 answered the status read but not the system read.
const std::vector<ScanAnswer> kWithError = {
    {1, "KPW700 TAG  ", 1.5f, 4, {}},
    {2, {}, 0.0f, 0, "TIME OUT ERROR"},
};

TEST(ScanReport, TextHasAHeadingAndAlignedColumns) {
  EXPECT_EQ(ScanText(kAnswers),
            "NODE  LOCATION      REVISION  ZONES\n"
            "1     KPW700 TAG    1.50      4\n"
            "12    K\xC3\xBCHLHAUS \"A\"  2.25      16\n"
            "247                 nan       0\n");
  EXPECT_EQ(ScanText({}), "NODE  LOCATION  REVISION  ZONES\n");
}

TEST(ScanReport, JsonHasEveryNode) {
  const nlohmann::json doc = nlohmann::json::parse(ScanJson(kAnswers));
  ASSERT_EQ(doc.size(), 1u);
  const nlohmann::json& nodes = doc.at("nodes");
  ASSERT_EQ(nodes.size(), 3u);
  const char* const locations[] = {"KPW700 TAG", "K\xC3\xBCHLHAUS \"A\"", ""};
  for (size_t i = 0; i < kAnswers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nodes[i].size(), 4u);
    EXPECT_EQ(nodes[i].at("nodeAddress"), kAnswers[i].node);
    EXPECT_EQ(nodes[i].at("location"), locations[i]);
    EXPECT_EQ(nodes[i].at("zoneCount"), kAnswers[i].zoneCount);
  }
  EXPECT_EQ(nodes[0].at("firmwareRevision"), 1.5);
  EXPECT_EQ(nodes[1].at("firmwareRevision"), 2.25);
  EXPECT_TRUE(nodes[2].at("firmwareRevision").is_null());
  EXPECT_EQ(nlohmann::json::parse(ScanJson({})), nlohmann::json::parse(R"({"nodes":[]})"));
}

TEST(ScanReport, ANodeWhoseSystemBlockWasNotReadIsListedWithItsError) {
  EXPECT_EQ(ScanText(kWithError),
            "NODE  LOCATION                               REVISION  ZONES\n"
            "1     KPW700 TAG                             1.50      4\n"
            "2     system block not read: TIME OUT ERROR  -         -\n");
  EXPECT_EQ(nlohmann::json::parse(ScanJson(kWithError)).at("nodes").at(1),
            nlohmann::json::parse(R"({"nodeAddress": 2, "error": "TIME OUT ERROR"})"));
}

}  // namespace
