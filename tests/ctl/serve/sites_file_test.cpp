// The sites file: names, ports, nodes, settings and labels, and the line of the first mistake.
#include "ctl/serve/sites_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SitesFile, ReadsNamesPortsNodesSettingsAndLabels) {
  const SitesParse parse = ParseSites(
      "# the fleet\n"
      "\n"
      "north-store   tcp:10.0.1.20:4001\n"
      "dairy-3       tcp:10.0.2.31:4001   2  pause=250 timeout=800 attempts=1  # bus A\n"
      "freezer-hall  tcp:[2001:db8::7]:4001 region=east building=\"B2\"\n");
  ASSERT_EQ(parse.error, "");
  ASSERT_EQ(parse.sites.size(), 3u);
  const Site& north = parse.sites[0];
  EXPECT_EQ(north.name, "north-store");
  EXPECT_EQ(north.port, "tcp:10.0.1.20:4001");
  EXPECT_EQ(north.node, 1);
  EXPECT_EQ(north.pauseMs, SERVE_DEFAULT_PAUSE_MS);
  EXPECT_EQ(north.timeoutMs, 0);
  EXPECT_EQ(north.attempts, 0);
  EXPECT_EQ(north.line, 3);
  const Site& dairy = parse.sites[1];
  EXPECT_EQ(dairy.node, 2);
  EXPECT_EQ(dairy.pauseMs, 250);
  EXPECT_EQ(dairy.timeoutMs, 800);
  EXPECT_EQ(dairy.attempts, 1);
  EXPECT_TRUE(dairy.labels.empty());
  const Site& freezer = parse.sites[2];
  EXPECT_EQ(freezer.node, 1);
  ASSERT_EQ(freezer.labels.size(), 2u);
  EXPECT_EQ(freezer.labels[0], (std::pair<std::string, std::string>{"region", "east"}));
  // A value is one word; its quotes are its own characters.
  EXPECT_EQ(freezer.labels[1], (std::pair<std::string, std::string>{"building", "\"B2\""}));
  EXPECT_EQ(FindSite(parse.sites, "dairy-3"), &parse.sites[1]);
  EXPECT_EQ(FindSite(parse.sites, "dairy"), nullptr);
}

TEST(SitesFile, AValueWithABlankIsNoWordOfItsOwn) {
  const SitesParse parse = ParseSites("a tcp:h:1 building=\"B 2\"\n");
  EXPECT_EQ(parse.error, "line 1: \"2\"\" is no key=value");
}

TEST(SitesFile, TheFirstLineThatDoesNotDoIsNamedAndNoSiteIsTaken) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"a tcp:h:1\nb\n", "line 2: the site b has no port"},
      {"a tcp:h:1\n\n# x\nb/c tcp:h:1\n",
       "line 4: the name \"b/c\" has a character other than letters, digits, \"-\", \"_\", \".\" "
       "and \":\""},
      {"a tcp:h:0\n", "line 1: tcp:h:0: the TCP port must be a number from 1 to 65535"},
      {"a tcp:h:1 0\n", "line 1: the node \"0\" is no node address from 1 to 247"},
      {"a tcp:h:1 248\n", "line 1: the node \"248\" is no node address from 1 to 247"},
      {"a tcp:h:1 2 3\n", "line 1: \"3\" is no key=value"},
      {"a tcp:h:1 pause=-1\n", "line 1: pause needs milliseconds from 0 to 600000"},
      {"a tcp:h:1 timeout=0\n", "line 1: timeout needs milliseconds from 1 to 600000"},
      {"a tcp:h:1 attempts=9\n", "line 1: attempts needs a number from 1 to 8"},
      {"a tcp:h:1 9x=1\n",
       "line 1: \"9x\" is no label name of a site (or one the samples have of their own)"},
      {"a tcp:h:1 __name__=1\n",
       "line 1: \"__name__\" is no label name of a site (or one the samples have of their own)"},
      {"a tcp:h:1 zone=1\n",
       "line 1: \"zone\" is no label name of a site (or one the samples have of their own)"},
      {"a tcp:h:1 x=1 x=2\n", "line 1: the label x is given twice"},
      {"a tcp:h:1\nb tcp:h:2\na tcp:h:3\n", "line 3: the site a is named on line 1 already"},
      {"a none\n", "line 1: the site a has no port"},
  };
  for (const auto& c : cases) {
    const SitesParse parse = ParseSites(c.text);
    EXPECT_EQ(parse.error, c.error) << c.text;
    EXPECT_TRUE(parse.sites.empty()) << c.text;
  }
}

TEST(SitesFile, PortsWrittenTwoWaysAreOneLine) {
  EXPECT_EQ(PortKey("tcp:10.0.0.5:4001"), PortKey("tcp:10.0.0.5:04001"));
  EXPECT_NE(PortKey("tcp:10.0.0.5:4001"), PortKey("tcp:10.0.0.5:4002"));
  EXPECT_EQ(PortKey("/dev/../dev/null"), PortKey("/dev/null"));
}

}  // namespace
