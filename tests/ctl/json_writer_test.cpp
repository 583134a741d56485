#include "ctl/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

TEST(JsonWriter, NestedDocumentParsesWithItsValues) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Member("location", "COLD \"ROOM\"\\1\n");
  json.Member("node", 7);
  json.Member("factor", 0.016f);
  json.Member("ok", true);
  json.Key("zones");
  json.BeginArray();
  json.BeginObject();
  json.Member("ppm", std::numeric_limits<float>::quiet_NaN());
  json.Member("peak", -std::numeric_limits<float>::infinity());
  json.EndObject();
  json.Integer(-3);
  json.BeginArray();
  json.EndArray();
  json.EndArray();
  json.Key("empty");
  json.BeginObject();
  json.EndObject();
  json.Key("control");
  json.String(std::string("a\x01z", 3));
  json.EndObject();
  json.Finish();

  const nlohmann::json doc = nlohmann::json::parse(out);
  EXPECT_EQ(doc["location"], "COLD \"ROOM\"\\1\n");
  EXPECT_EQ(doc["node"], 7);
  EXPECT_EQ(doc["ok"], true);
  EXPECT_TRUE(doc["zones"][0]["ppm"].is_null());
  EXPECT_TRUE(doc["zones"][0]["peak"].is_null());
  EXPECT_EQ(doc["zones"][1], -3);
  EXPECT_TRUE(doc["zones"][2].empty());
  EXPECT_TRUE(doc["empty"].is_object());
  EXPECT_EQ(doc["control"], std::string("a\x01z", 3));
  EXPECT_NE(out.find("\"factor\": 0.016,"), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\n');
}

TEST(JsonWriter, FloatsInTheirShortestExactForm) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0"},
               {1.0f, "1"},
               {0.016f, "0.016"},
               {1.52f, "1.52"},
               {3.14159274f, "3.1415927"},
               {1e30f, "1e+30"},
               {-2.5e-7f, "-2.5e-07"},
               {65533.0f, "65533"}};
  for (const auto& c : cases) {
    std::string out;
    JsonWriter json(&out);
    json.Float(c.value);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(nlohmann::json::parse(out).get<float>(), c.value) << out;
  }
}

}  // namespace
