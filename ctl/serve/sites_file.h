// kvtctl serve's sites file: the monitors the exporter may read, one a line.
//
//   # comment
//   NAME PORT [NODE] [key=value ...]
//
// NAME is the probe's target (letters, digits, "-", "_", "." and ":"); PORT is what --port takes
// (a device, tcp:HOST:PORT; "sim" too, for trying it out); NODE 1-247, default 1. A key=value
// word is a setting of the site when the key is one (pause=MS, timeout=MS, attempts=N) and a
// label put on each of the site's samples otherwise.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// pause: the line is left quiet at least this long before each request to the site (from the end
// of the port's last request).
inline constexpr int SERVE_DEFAULT_PAUSE_MS = 100;

struct Site {
  std::string name;
  std::string port;  // as written
  int node = 1;
  int pauseMs = SERVE_DEFAULT_PAUSE_MS;
  int timeoutMs = 0;  // the gap that ends an attempt; 0: the link's default
  int attempts = 0;   // per request; 0: the link's default
  std::vector<std::pair<std::string, std::string>> labels;  // in the file's order
  int line = 0;       // where the file names it
};

struct SitesParse {
  std::vector<Site> sites;  // in the file's order
  std::string error;        // "line 7: ..." for the first line that does not do; empty when all do
};

// The sites of the file's text.
SitesParse ParseSites(const std::string& text);

// The site of that name, or null.
const Site* FindSite(const std::vector<Site>& sites, const std::string& name);

// Ports are one line each whatever way they are written: the key by which sites share a line
// ("tcp:10.0.0.5:4001" and "tcp:10.0.0.5:04001" are one; a device by the path it resolves to).
std::string PortKey(const std::string& port);
