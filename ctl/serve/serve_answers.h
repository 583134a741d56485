// What kvtctl serve answers a probe: the time it has, the site's metrics or kvt_up 0, the
// refusal of a target that the sites file does not name.
#pragma once

#include <cstdint>
#include <string>

#include "ctl/serve/http_server.h"
#include "ctl/serve/probe_worker.h"
#include "ctl/serve/sites_file.h"

inline constexpr char kPrometheusTextType[] = "text/plain; version=0.0.4; charset=utf-8";
// The scrape's time-out when Prometheus sends none.
inline constexpr double kDefaultScrapeTimeoutSeconds = 10;

// The milliseconds a probe has: the scrape's time-out (X-Prometheus-Scrape-Timeout-Seconds, the
// default when missing or no number) less a margin for the answer's way back: half a second, a
// quarter of a time-out shorter than two seconds.
uint64_t ProbeBudgetMs(const std::string& scrapeTimeoutHeader);

// 404 and one line: the sites file names no such target.
HttpAnswer UnknownTargetAnswer(const std::string& target);

// The probe's answer: the site's metrics with its labels, kvt_up 1 and the duration; kvt_up 0
// and the duration alone when the read failed.
HttpAnswer ProbeAnswerText(const Site& site, const ProbeAnswer& answer, double seconds);
