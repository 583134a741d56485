// Debian's Prometheus scrapes kvtctl serve with the README's scrape config every 2 s for a
// minute: 20 sites on kvt-sim over TCP, eight of them nodes of one bus, two silent. Asked
// through Prometheus's HTTP API: every answering site is up in every scrape with its zones'
// values, the silent ones are down in every scrape and no scrape timed out; the exporter's own
// metrics show no probe past its time-out; and no line got a request while another was
// unanswered.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "serve_processes.h"
#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;
using nlohmann::json;

constexpr int kBusNodes = 8, kSingleLines = 10, kSilentLines = 2;
// Scrapes of each target: a minute at 2 s.
constexpr int kScrapes = 30;

const std::string kStill = "--time-scale 0.00001";

// The README's scrape config: the indented block that follows its "# prometheus.yml" line.
std::string ReadmeScrapeConfig() {
  std::ifstream in(std::string(KVT_SOURCE_DIR) + "/README.md");
  std::string line, config;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (!inBlock) {
      inBlock = line.rfind("    # prometheus.yml", 0) == 0;
      continue;
    }
    if (!line.empty() && line.rfind("    ", 0) != 0) break;
    config += (line.empty() ? line : line.substr(4)) + "\n";
  }
  return config;
}

// The config with this test's targets, exporter and intervals in place of the README's.
std::string TestScrapeConfig(const std::vector<std::string>& sites, const std::string& exporter) {
  std::string config = ReadmeScrapeConfig();
  std::string targets;
  for (const std::string& s : sites) targets += (targets.empty() ? "" : ", ") + s;
  config = std::regex_replace(config, std::regex("- targets: \\[north-store[^\\]]*\\]"),
                              "- targets: [" + targets + "]");
  config = std::regex_replace(config, std::regex("127\\.0\\.0\\.1:10459"), exporter);
  config = std::regex_replace(config, std::regex("scrape_interval: 15s"), "scrape_interval: 2s");
  config = std::regex_replace(config, std::regex("scrape_timeout: 10s"), "scrape_timeout: 2s");
  return config;
}

// The query's result vector as metric labels and value, evaluated at the time at (Unix seconds;
// empty: now).
std::vector<std::pair<json, double>> Query(const std::string& prometheus, const std::string& q,
                                           const std::string& at = "") {
  const HttpResult r = HttpGet(prometheus + "/api/v1/query",
                               "-G --data-urlencode " + ShellQuote("query=" + q) +
                                   (at.empty() ? "" : " --data-urlencode time=" + at));
  std::vector<std::pair<json, double>> out;
  const json answer = json::parse(r.body, nullptr, false);
  if (answer.is_discarded() || answer.value("status", "") != "success") {
    ADD_FAILURE() << q << ": " << r.body;
    return out;
  }
  for (const json& sample : answer["data"]["result"]) {
    out.emplace_back(sample["metric"], std::stod(sample["value"][1].get<std::string>()));
  }
  return out;
}

// The value by instance.
std::map<std::string, double> ByInstance(const std::string& prometheus, const std::string& q,
                                         const std::string& at = "") {
  std::map<std::string, double> values;
  for (const auto& [metric, value] : Query(prometheus, q, at)) {
    values[metric.value("instance", "")] = value;
  }
  return values;
}

// The line's frames break its rule: a request before the answer to the one before (a line
// whose monitors answer), or sooner than minGapSeconds after it (a silent line).
std::string TurnsOutOfOrder(const std::vector<Frame>& frames, double minGapSeconds, bool answers) {
  const Frame* last = nullptr;
  bool answered = true;
  for (const Frame& f : frames) {
    if (!f.request) {
      answered = true;
      continue;
    }
    if (last && answers && !answered) {
      return "a request at " + std::to_string(f.atSeconds) + " s before the answer to " +
             std::to_string(last->atSeconds) + " s";
    }
    if (last && !answers && f.atSeconds - last->atSeconds < minGapSeconds) {
      return "a request at " + std::to_string(f.atSeconds) + " s, " +
             std::to_string(f.atSeconds - last->atSeconds) + " s after the one before";
    }
    last = &f;
    answered = false;
  }
  return {};
}

class ServePrometheus : public testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      if (prometheus_) std::cout << "Prometheus's log:\n" << prometheus_->Log().substr(0, 20000);
      if (serve_) std::cout << "kvtctl serve's log:\n" << serve_->Log().substr(0, 20000);
    }
    if (prometheus_) prometheus_->Stop();
    if (serve_) serve_->StopHow();
    for (auto& sim : sims_) sim->Stop();
    if (!HasFailure()) RemoveTempDir(dir_);
  }

  std::string dir_;
  // kvt-sim on a free TCP port.
  void AddSim(const std::string& name, const std::string& switches) {
    sims_.push_back(std::make_unique<SimProcess>(dir_ + "/" + name + ".out",
                                                 dir_ + "/" + name + ".trace", switches,
                                                 "--tcp 127.0.0.1:0"));
  }
  std::vector<std::unique_ptr<SimProcess>> sims_;
  std::unique_ptr<ServeProcess> serve_;
  std::unique_ptr<PrometheusProcess> prometheus_;
};

TEST_F(ServePrometheus, EverySiteEveryScrapeOnTheLinesRules) {
  dir_ = MakeTempDir("serve-prom");
  // The bus: eight monitors behind one serial server. The others on lines of their own, half of
  // them at the line's rate; the silent ones never answer.
  AddSim("bus", kStill + " --no-pacing --nodes 1-8");
  for (int i = 0; i < kSingleLines; ++i) {
    AddSim("line" + std::to_string(i),
           kStill + (i % 2 ? " --no-pacing" : "") + " --seed " + std::to_string(i + 2));
  }
  for (int i = 0; i < kSilentLines; ++i) AddSim("silent" + std::to_string(i), kStill + " --silent");
  for (const auto& sim : sims_) ASSERT_FALSE(sim->PtyPath().empty());
  std::string sitesText;
  std::vector<std::string> sites, answering, silent;
  for (int node = 1; node <= kBusNodes; ++node) {
    sites.push_back("bus-" + std::to_string(node));
    // Eight reads in each 2 s: a short quiet gap on the bus.
    sitesText += sites.back() + " " + sims_[0]->PtyPath() + " " + std::to_string(node) + " pause=20\n";
  }
  for (int i = 0; i < kSingleLines; ++i) {
    sites.push_back("line-" + std::to_string(i));
    sitesText += sites.back() + " " + sims_[1 + i]->PtyPath() + " kind=single\n";
  }
  answering = sites;
  for (int i = 0; i < kSilentLines; ++i) {
    silent.push_back("silent-" + std::to_string(i));
    sitesText += silent.back() + " " + sims_[1 + kSingleLines + i]->PtyPath() + "\n";
  }
  sites.insert(sites.end(), silent.begin(), silent.end());
  ASSERT_EQ(sites.size(), 20u);
  std::ofstream(dir_ + "/sites") << sitesText;
  serve_ = std::make_unique<ServeProcess>(dir_, dir_ + "/sites");
  ASSERT_FALSE(serve_->Url().empty()) << serve_->Log();
  const std::string exporter = serve_->Url().substr(7);

  const std::string config = TestScrapeConfig(sites, exporter);
  ASSERT_NE(config.find("replacement: " + exporter), std::string::npos) << config;
  ASSERT_NE(config.find("metrics_path: /probe"), std::string::npos) << config;
  std::ofstream(dir_ + "/prometheus.yml") << "global:\n  evaluation_interval: 2s\n" << config;
  prometheus_ = std::make_unique<PrometheusProcess>(dir_, dir_ + "/prometheus.yml");
  const std::string prometheus = prometheus_->Url();
  ASSERT_FALSE(prometheus.empty()) << prometheus_->Log();

  // A minute of scrapes of every target. Every query looks back from one moment, 3 s before it
  // is asked: a scrape's samples are stored when it ends (within its 2 s), so all of that moment
  // are there, and none come after.
  const std::string count = "count_over_time(up{job=\"kvt\"}[5m])";
  std::string at;
  ASSERT_TRUE(WaitUntil(
      [&] {
        at = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count() -
                            3);
        const auto counts = ByInstance(prometheus, count, at);
        if (counts.size() != sites.size()) return false;
        for (const auto& [instance, n] : counts) {
          if (n < kScrapes) return false;
        }
        return true;
      },
      std::chrono::seconds(150), "30 scrapes of every site"))
      << HttpGet(prometheus + "/api/v1/targets").body;
  auto byInstance = [&](const std::string& q) { return ByInstance(prometheus, q, at); };
  const auto scrapes = byInstance(count);
  const auto upMin = byInstance("min_over_time(up{job=\"kvt\"}[10m])");
  const auto kvtUpMin = byInstance("min_over_time(kvt_up{job=\"kvt\"}[10m])");
  const auto kvtUpMax = byInstance("max_over_time(kvt_up{job=\"kvt\"}[10m])");
  const auto kvtUpCount = byInstance("count_over_time(kvt_up{job=\"kvt\"}[10m])");
  const auto scrapeTook = byInstance("max_over_time(scrape_duration_seconds{job=\"kvt\"}[10m])");
  const auto zones = byInstance("count by (instance) (last_over_time(kvt_zone_concentration_ppm[10m]))");
  for (const std::string& site : sites) {
    SCOPED_TRACE(site);
    const bool answers = site.rfind("silent", 0) != 0;
    // Every scrape of every site came back in time, and each carried kvt_up.
    EXPECT_EQ(upMin.at(site), 1);
    EXPECT_LT(scrapeTook.at(site), 2.0);
    EXPECT_EQ(kvtUpCount.at(site), byInstance("count_over_time(up{instance=\"" + site + "\"}[10m])").at(site));
    EXPECT_GE(scrapes.at(site), kScrapes);
    if (answers) {
      EXPECT_EQ(kvtUpMin.at(site), 1);
      EXPECT_EQ(zones.count(site) ? zones.at(site) : 0, 8);
    } else {
      EXPECT_EQ(kvtUpMax.at(site), 0);
      EXPECT_EQ(zones.count(site), 0u);
    }
  }
  // The sites' labels came through, the exporter's port label did not.
  EXPECT_EQ(Query(prometheus, "count(kvt_up{kind=\"single\"})", at)[0].second, kSingleLines);
  EXPECT_TRUE(Query(prometheus, "count(kvt_up{port!=\"\"})", at).empty());

  // The exporter's own metrics: no probe beyond the 2 s time-out; failures only of the silent.
  const std::string own = HttpGet(serve_->Url() + "/metrics").body;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(own, m, std::regex("\nkvt_exporter_probe_duration_seconds_count ([0-9]+)\n")))
      << own;
  const std::string total = m[1];
  EXPECT_GE(std::stoi(total), 20 * kScrapes);
  EXPECT_NE(own.find("\nkvt_exporter_probe_duration_seconds_bucket{le=\"2\"} " + total + "\n"),
            std::string::npos)
      << own;
  for (const std::string& site : silent) {
    EXPECT_NE(own.find("kvt_exporter_probe_failures_total{site=\"" + site + "\",reason=\"timeout\"}"),
              std::string::npos)
        << own;
  }
  EXPECT_EQ(std::regex_search(own, std::regex("probe_failures_total\\{site=\"(bus|line)")), false)
      << own;

  // The values Prometheus holds are the monitors': asked again once nothing else reads them (the
  // plants stand still).
  std::map<std::string, std::vector<std::pair<json, double>>> held;
  for (const std::string& site : {std::string("bus-5"), std::string("line-3")}) {
    held[site] = Query(prometheus, "last_over_time(kvt_zone_concentration_ppm{instance=\"" + site +
                                  "\"}[10m])", at);
  }
  prometheus_->Stop();
  EXPECT_EQ(serve_->StopHow(), "ended with exit status 0");
  for (const std::string& site : {std::string("bus-5"), std::string("line-3")}) {
    const bool bus = site.rfind("bus", 0) == 0;
    const std::string port = bus ? sims_[0]->PtyPath() : sims_[1 + 3]->PtyPath();
    const std::string text =
        e2e::Run(ShellQuote(BinaryDir() + "/kvtctl") + " --pause 0 --port " + port +
                 " --node " + (bus ? "5" : "1") + " metrics");
    ASSERT_EQ(held[site].size(), 8u) << site;
    for (const auto& [metric, value] : held[site]) {
      const std::string zone = metric.value("zone", "");
      std::smatch sample;
      ASSERT_TRUE(std::regex_search(
          text, sample,
          std::regex("kvt_zone_concentration_ppm\\{[^}]*zone=\"" + zone + "\"[^}]*\\} (\\S+)")))
          << text;
      EXPECT_FLOAT_EQ(static_cast<float>(value), std::stof(sample[1])) << site << " zone " << zone;
    }
  }

  // On every line one request at a time: on the answering lines each request after the answer
  // to the one before, on the silent ones never sooner than a time-out after it.
  for (size_t i = 0; i < sims_.size(); ++i) {
    const bool answers = i <= static_cast<size_t>(kSingleLines);
    const std::vector<Frame> frames = ParseTrace(ReadFile(sims_[i]->TracePath()));
    EXPECT_GT(frames.size(), static_cast<size_t>(kScrapes)) << i;
    const std::string wrong = TurnsOutOfOrder(frames, 0.3, answers);
    EXPECT_EQ(wrong, "") << "line " << i << " (" << sims_[i]->PtyPath() << ")";
  }
}

}  // namespace
