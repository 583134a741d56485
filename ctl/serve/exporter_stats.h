// What kvtctl serve knows of its own work: the probes by site, result and failure reason, their
// durations, the wait of each line's queue, the last probe of each site; written as the
// exporter's /metrics and read by the status page.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ctl/serve/probe_worker.h"

// The upper bounds of the probe duration histogram, in seconds.
inline constexpr double kProbeDurationBuckets[] = {0.05, 0.1, 0.25, 0.5, 1,  1.5, 2,
                                                   2.5,  3,   5,    7.5, 10, 15,  30};

struct LastProbe {
  int64_t unixMs = 0;  // when it ended
  bool ok = false;
  std::string reason;  // the failure's name, empty when ok
  std::string detail;  // the failure's line
  double seconds = 0;
};

// The gauges that the server reads when /metrics is asked.
struct ExporterGauges {
  size_t sites = 0;
  size_t probesInFlight = 0;
  size_t workers = 0;
  bool lastReloadOk = true;
  int64_t lastReloadUnix = 0;  // the last time the sites file was read in full
};

class ExporterStats {
 public:
  void Probed(const std::string& site, const ProbeAnswer& answer, double seconds, int64_t unixMs);
  void QueueWait(const std::string& line, double seconds);
  // The site's last probe; false when it has had none.
  bool Last(const std::string& site, LastProbe* last) const;
  // The Prometheus text of the exporter's own metrics.
  std::string MetricsText(const ExporterGauges& gauges) const;

 private:
  struct Histogram {
    uint64_t counts[std::size(kProbeDurationBuckets)] = {};
    uint64_t count = 0;
    double sum = 0;
  };
  struct Wait {
    uint64_t count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, uint64_t> results_;   // site, result
  std::map<std::pair<std::string, std::string>, uint64_t> failures_;  // site, reason
  Histogram durations_;
  std::map<std::string, Wait> waits_;  // by line
  std::map<std::string, LastProbe> last_;
};

// A label value between its quotes, or an HTML text: the characters that would end it escaped.
std::string PrometheusLabelValue(const std::string& text);
std::string HtmlText(const std::string& text);
