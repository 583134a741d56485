#include "ctl/serve/exporter_stats.h"

#include <charconv>
#include <cmath>

namespace {

// The fewest digits that read back as the same value.
std::string Number(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<int64_t>(value));
  }
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

void Family(std::string* out, const char* name, const char* type, const char* help) {
  *out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

std::string PrometheusLabelValue(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string HtmlText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

void ExporterStats::Probed(const std::string& site, const ProbeAnswer& answer, double seconds,
                           int64_t unixMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool ok = answer.failure == ProbeFailure::NONE;
  ++results_[{site, ok ? "success" : "failure"}];
  if (!ok) ++failures_[{site, ProbeFailureName(answer.failure)}];
  for (size_t i = 0; i < std::size(kProbeDurationBuckets); ++i) {
    if (seconds <= kProbeDurationBuckets[i]) ++durations_.counts[i];
  }
  ++durations_.count;
  durations_.sum += seconds;
  last_[site] = LastProbe{unixMs, ok, ok ? "" : ProbeFailureName(answer.failure),
                          ok ? "" : answer.detail, seconds};
}

void ExporterStats::QueueWait(const std::string& line, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  Wait& wait = waits_[line];
  ++wait.count;
  wait.sum += seconds;
}

bool ExporterStats::Last(const std::string& site, LastProbe* last) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = last_.find(site);
  if (it == last_.end()) return false;
  *last = it->second;
  return true;
}

std::string ExporterStats::MetricsText(const ExporterGauges& gauges) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  Family(&out, "kvt_exporter_build_info", "gauge", "The version of kvtctl serve, value 1.");
  out += std::string("kvt_exporter_build_info{version=\"") + KVT_VERSION + "\"} 1\n";
  Family(&out, "kvt_exporter_probes_total", "counter",
         "Probes answered, by site and result (success or failure).");
  for (const auto& [key, count] : results_) {
    out += "kvt_exporter_probes_total{site=\"" + PrometheusLabelValue(key.first) +
           "\",result=\"" + key.second + "\"} " + std::to_string(count) + "\n";
  }
  Family(&out, "kvt_exporter_probe_failures_total", "counter",
         "Failed probes, by site and reason: timeout, crc, response, refused (an exception "
         "response), port (the line could not be opened), deadline (no answer within the "
         "scrape's time-out), worker.");
  for (const auto& [key, count] : failures_) {
    out += "kvt_exporter_probe_failures_total{site=\"" + PrometheusLabelValue(key.first) +
           "\",reason=\"" + key.second + "\"} " + std::to_string(count) + "\n";
  }
  Family(&out, "kvt_exporter_probe_duration_seconds", "histogram",
         "How long probes took from their arrival to their answer.");
  for (size_t i = 0; i < std::size(kProbeDurationBuckets); ++i) {
    out += "kvt_exporter_probe_duration_seconds_bucket{le=\"" + Number(kProbeDurationBuckets[i]) +
           "\"} " + std::to_string(durations_.counts[i]) + "\n";
  }
  out += "kvt_exporter_probe_duration_seconds_bucket{le=\"+Inf\"} " +
         std::to_string(durations_.count) + "\n";
  out += "kvt_exporter_probe_duration_seconds_sum " + Number(durations_.sum) + "\n";
  out += "kvt_exporter_probe_duration_seconds_count " + std::to_string(durations_.count) + "\n";
  Family(&out, "kvt_exporter_queue_wait_seconds", "summary",
         "How long reads waited for their line, by line.");
  for (const auto& [line, wait] : waits_) {
    const std::string label = "{line=\"" + PrometheusLabelValue(line) + "\"}";
    out += "kvt_exporter_queue_wait_seconds_sum" + label + " " + Number(wait.sum) + "\n";
    out += "kvt_exporter_queue_wait_seconds_count" + label + " " + std::to_string(wait.count) +
           "\n";
  }
  const struct {
    const char* name;
    const char* help;
    double value;
  } plain[] = {
      {"kvt_exporter_probes_in_flight", "Probes waiting for their read or reading now.",
       static_cast<double>(gauges.probesInFlight)},
      {"kvt_exporter_workers", "Worker processes running, busy or idle.",
       static_cast<double>(gauges.workers)},
      {"kvt_exporter_sites", "Sites in the sites file.", static_cast<double>(gauges.sites)},
      {"kvt_exporter_config_last_reload_successful",
       "1 when the sites file was read in full the last time, else 0.",
       gauges.lastReloadOk ? 1.0 : 0.0},
      {"kvt_exporter_config_last_reload_success_timestamp_seconds",
       "When the sites file was last read in full.", static_cast<double>(gauges.lastReloadUnix)},
  };
  for (const auto& g : plain) {
    Family(&out, g.name, "gauge", g.help);
    out += std::string(g.name) + " " + Number(g.value) + "\n";
  }
  return out;
}
