#include "ctl/serve/serve_answers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ctl/metrics_text.h"
#include "model/device_image.h"
#include "model/one_line_text.h"

uint64_t ProbeBudgetMs(const std::string& header) {
  double seconds = kDefaultScrapeTimeoutSeconds;
  if (!header.empty()) {
    char* end = nullptr;
    const double sent = std::strtod(header.c_str(), &end);
    if (*end == '\0' && std::isfinite(sent) && sent > 0) seconds = std::min(sent, 3600.0);
  }
  const double margin = std::min(0.5, seconds / 4);
  return static_cast<uint64_t>(std::llround((seconds - margin) * 1000));
}

HttpAnswer UnknownTargetAnswer(const std::string& target) {
  if (target.empty()) return {400, "text/plain; charset=utf-8", "No target: /probe?target=SITE.\n"};
  return {404, "text/plain; charset=utf-8",
          "The sites file names no site \"" + OneLineText(target) + "\".\n"};
}

HttpAnswer ProbeAnswerText(const Site& site, const ProbeAnswer& answer, double seconds) {
  MetricsTarget target;
  target.node = site.node;
  target.labels = site.labels;
  if (answer.failure != ProbeFailure::NONE) {
    return {200, kPrometheusTextType, FailedReadMetricsText(target, seconds)};
  }
  DeviceBlocks image = InitialDeviceImage();
  image.status = answer.status;
  image.system = answer.system;
  std::memcpy(image.zones, answer.zones, sizeof image.zones);
  return {200, kPrometheusTextType, MetricsText(image, target, seconds)};
}
