#include "ctl/serve/status_page.h"

#include <cstdio>
#include <ctime>

namespace {

std::string UtcTime(int64_t unixMs) {
  const time_t seconds = static_cast<time_t>(unixMs / 1000);
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

}  // namespace

std::string UrlQueryValue(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string StatusPage(const std::vector<Site>& sites, const ExporterStats& stats) {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kvtctl serve</title></head>\n"
      "<body>\n<h1>kvtctl serve</h1>\n"
      "<p><a href=\"/metrics\">The exporter's metrics</a></p>\n"
      "<table border=\"1\" cellpadding=\"4\">\n"
      "<tr><th>Site</th><th>Line</th><th>Node</th><th>Last probe</th><th>Result</th>"
      "<th>Duration</th><th></th></tr>\n";
  for (const Site& site : sites) {
    LastProbe last;
    const bool probed = stats.Last(site.name, &last);
    std::string result = "-", when = "never", duration = "-";
    if (probed) {
      when = UtcTime(last.unixMs);
      result = last.ok ? "up" : "down: " + last.reason + " (" + last.detail + ")";
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f s", last.seconds);
      duration = seconds;
    }
    page += "<tr><td>" + HtmlText(site.name) + "</td><td>" + HtmlText(site.port) + "</td><td>" +
            std::to_string(site.node) + "</td><td>" + HtmlText(when) + "</td><td>" +
            HtmlText(result) + "</td><td>" + HtmlText(duration) + "</td><td><a href=\"" +
            HtmlText("/probe?target=" + UrlQueryValue(site.name)) + "\">probe</a></td></tr>\n";
  }
  page += "</table>\n</body></html>\n";
  return page;
}
