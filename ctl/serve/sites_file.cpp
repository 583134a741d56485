#include "ctl/serve/sites_file.h"

#include <climits>
#include <cstdlib>
#include <sstream>

#include "ctl/command_line.h"
#include "ctl/metrics_text.h"
#include "link/modbus_transaction.h"
#include "pc/port_name.h"

namespace {

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

bool Number(const std::string& text, long min, long max, int* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  *value = static_cast<int>(v);
  return true;
}

struct Setting {
  const char* key;
  long min, max;
  int Site::*field;
  const char* need;
};

const Setting kSettings[] = {
    {"pause", 0, 600000, &Site::pauseMs, "milliseconds from 0 to 600000"},
    {"timeout", 1, CTL_MAX_TIMEOUT_MS, &Site::timeoutMs, "milliseconds from 1 to 600000"},
    {"attempts", 1, LINK_MAX_ATTEMPTS, &Site::attempts, "a number from 1 to 8"},
};

// One key=value word into the site; the reason when it does not do.
std::string TakeKeyValue(const std::string& word, Site* site) {
  const size_t eq = word.find('=');
  const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
  for (const Setting& s : kSettings) {
    if (key != s.key) continue;
    return Number(value, s.min, s.max, &(site->*s.field)) ? ""
                                                          : key + " needs " + s.need;
  }
  if (!IsMetricsLabelName(key)) {
    return "\"" + key + "\" is no label name of a site (or one the samples have of their own)";
  }
  for (const auto& label : site->labels) {
    if (label.first == key) return "the label " + key + " is given twice";
  }
  site->labels.emplace_back(key, value);
  return {};
}

// The words of one line into a site; the reason when they do not make one.
std::string TakeLine(const std::vector<std::string>& words, Site* site) {
  site->name = words[0];
  for (const char c : site->name) {
    if (!NameCharacter(c)) return "the name \"" + site->name + "\" has a character other than "
                                  "letters, digits, \"-\", \"_\", \".\" and \":\"";
  }
  if (words.size() < 2) return "the site " + site->name + " has no port";
  site->port = words[1];
  const pc::PortName port = pc::ParsePortName(site->port);
  if (port.kind == pc::PortName::Kind::NONE) return "the site " + site->name + " has no port";
  if (!port.problem.empty()) return port.problem;
  size_t next = 2;
  if (next < words.size() && words[next].find('=') == std::string::npos) {
    if (!Number(words[next], CTL_FIRST_NODE, CTL_LAST_NODE, &site->node)) {
      return "the node \"" + words[next] + "\" is no node address from 1 to 247";
    }
    ++next;
  }
  for (; next < words.size(); ++next) {
    if (words[next].find('=') == std::string::npos) {
      return "\"" + words[next] + "\" is no key=value";
    }
    if (std::string why = TakeKeyValue(words[next], site); !why.empty()) return why;
  }
  return {};
}

}  // namespace

SitesParse ParseSites(const std::string& text) {
  SitesParse parse;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream wordsIn(line);
    std::vector<std::string> words;
    for (std::string w; wordsIn >> w;) words.push_back(w);
    if (words.empty()) continue;
    Site site;
    site.line = number;
    std::string why = TakeLine(words, &site);
    if (why.empty() && FindSite(parse.sites, site.name)) {
      why = "the site " + site.name + " is named on line " +
            std::to_string(FindSite(parse.sites, site.name)->line) + " already";
    }
    if (!why.empty()) {
      parse.sites.clear();
      parse.error = "line " + std::to_string(number) + ": " + why;
      return parse;
    }
    parse.sites.push_back(std::move(site));
  }
  return parse;
}

const Site* FindSite(const std::vector<Site>& sites, const std::string& name) {
  for (const Site& s : sites) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::string PortKey(const std::string& port) {
  const pc::PortName name = pc::ParsePortName(port);
  if (name.kind == pc::PortName::Kind::TCP) {
    return "tcp:" + name.host + ":" + std::to_string(std::strtol(name.port.c_str(), nullptr, 10));
  }
  if (name.kind == pc::PortName::Kind::DEVICE) {
    if (char* real = realpath(port.c_str(), nullptr)) {
      std::string key = real;
      std::free(real);
      return key;
    }
  }
  return port;
}
