// kvtctl serve's page at /: every site with its line and node, its last probe (when, result,
// duration, the failure's line) and a link to probe it; every text of the sites file and of the
// monitors escaped.
#pragma once

#include <string>
#include <vector>

#include "ctl/serve/exporter_stats.h"
#include "ctl/serve/sites_file.h"

std::string StatusPage(const std::vector<Site>& sites, const ExporterStats& stats);

// A query string's value: "%", "&", "+", "#" and the characters outside printable ASCII escaped.
std::string UrlQueryValue(const std::string& text);
