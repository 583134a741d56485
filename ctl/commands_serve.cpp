// kvtctl serve: the exporter of the multi-target kind for every monitor of a sites file.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/file_io.h"
#include "ctl/metrics_text.h"
#include "ctl/program_beside.h"
#include "ctl/serve/exporter_stats.h"
#include "ctl/serve/http_server.h"
#include "ctl/serve/probe_lines.h"
#include "ctl/serve/serve_answers.h"
#include "ctl/serve/sites_file.h"
#include "ctl/serve/status_page.h"
#include "ctl/serve/web_config.h"
#include "ctl/serve/worker_pool.h"
#include "model/one_line_text.h"

namespace {

// Idle workers end after this long; the main thread looks every few seconds.
constexpr uint64_t kWorkerIdleMs = 60000;
constexpr int kHousekeepingSeconds = 5;

int64_t UnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Log(const std::string& line) {
  std::fprintf(stderr, "kvtctl serve: %s\n", OneLineText(line).c_str());
  std::fflush(stderr);
}

// The largest sites file: 200 bytes a line for 20000 sites.
constexpr size_t kSitesFileMax = 4 * 1024 * 1024;

// The sites of the file, or the reason they are not: the line that does not do, or empty when
// the file could not be read (told on standard error already).
bool LoadSites(const std::string& path, std::vector<Site>* sites, std::string* error) {
  std::string text;
  error->clear();
  if (ReadWholeFile(path, kSitesFileMax, &text) != EXIT_DONE) return false;
  SitesParse parse = ParseSites(text);
  if (!parse.error.empty()) {
    *error = parse.error;
    return false;
  }
  *sites = std::move(parse.sites);
  return true;
}

// The server's state shared by the connections' threads.
struct Server {
  std::mutex mutex;
  std::shared_ptr<const std::vector<Site>> sites;
  ExporterGauges gauges;  // sites and reloads; the rest read when asked
  ExporterStats stats;
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<ProbeLines> lines;

  std::shared_ptr<const std::vector<Site>> Sites() {
    std::lock_guard<std::mutex> lock(mutex);
    return sites;
  }
};

HttpAnswer Probe(Server& server, const HttpRequest& request) {
  const auto sites = server.Sites();
  const Site* site = FindSite(*sites, request.target);
  if (!site) return UnknownTargetAnswer(request.target);
  const uint64_t arrived = MonotonicMs();
  const uint64_t deadline = arrived + ProbeBudgetMs(request.scrapeTimeout);
  const ProbeOutcome outcome = server.lines->Probe(*site, deadline);
  const double seconds = static_cast<double>(MonotonicMs() - arrived) / 1000.0;
  server.stats.Probed(site->name, outcome.answer, seconds, UnixMs());
  if (!outcome.shared) server.stats.QueueWait(PortKey(site->port), outcome.queueWaitMs / 1000.0);
  if (outcome.answer.failure != ProbeFailure::NONE) {
    Log("probe of " + site->name + " failed (" + ProbeFailureName(outcome.answer.failure) +
        "): " + outcome.answer.detail);
  }
  return ProbeAnswerText(*site, outcome.answer, seconds);
}

HttpAnswer Handle(Server& server, const HttpRequest& request) {
  if (request.path == "/probe") return Probe(server, request);
  if (request.path == "/metrics") {
    ExporterGauges gauges;
    {
      std::lock_guard<std::mutex> lock(server.mutex);
      gauges = server.gauges;
    }
    gauges.probesInFlight = server.lines->InFlight();
    gauges.workers = server.pool->Workers();
    return {200, kPrometheusTextType, server.stats.MetricsText(gauges)};
  }
  if (request.path == "/-/healthy") return {200, "text/plain; charset=utf-8", "OK\n"};
  if (request.path == "/") {
    return {200, "text/html; charset=utf-8", StatusPage(*server.Sites(), server.stats)};
  }
  return {404, "text/plain; charset=utf-8", "Not found: /, /probe?target=SITE, /metrics, /-/healthy.\n"};
}

// The sites file read again: the new set, or the old one kept with the reason.
void Reload(Server& server, const std::string& path) {
  std::vector<Site> sites;
  std::string error;
  const bool ok = LoadSites(path, &sites, &error);
  std::lock_guard<std::mutex> lock(server.mutex);
  server.gauges.lastReloadOk = ok;
  if (!ok) {
    Log(path + ": " + (error.empty() ? "cannot be read" : error) + "; the " +
        std::to_string(server.sites->size()) + " sites read before stay");
    return;
  }
  server.gauges.sites = sites.size();
  server.gauges.lastReloadUnix = UnixMs() / 1000;
  server.sites = std::make_shared<const std::vector<Site>>(std::move(sites));
  Log("reloaded " + path + ": " + std::to_string(server.sites->size()) + " sites");
}

// The certificate and key of the web configuration as texts; false with the reason told on
// standard error.
bool ReadTlsFiles(const WebConfig& config, std::string* certificate, std::string* key) {
  if (config.certFile.empty()) return true;
  constexpr size_t kPemMax = 1024 * 1024;
  return ReadWholeFile(config.certFile, kPemMax, certificate) == EXIT_DONE &&
         ReadWholeFile(config.keyFile, kPemMax, key) == EXIT_DONE;
}

}  // namespace

int RunServe(const CtlOptions& options) {
  ListenAddress address;
  std::string error;
  if (!ParseListenAddress(options.listen, &address, &error)) {
    std::fprintf(stderr, "kvtctl: --listen %s: %s\n", OneLineText(options.listen).c_str(),
                 error.c_str());
    return EXIT_USAGE;
  }
  std::vector<Site> sites;
  if (!LoadSites(options.sitesPath, &sites, &error)) {
    if (!error.empty()) {
      std::fprintf(stderr, "kvtctl: %s: %s\n", OneLineText(options.sitesPath).c_str(),
                   OneLineText(error).c_str());
    }
    return EXIT_FILE;
  }
  WebConfig web;
  if (!options.webConfigPath.empty() && !ReadWebConfig(options.webConfigPath, &web, &error)) {
    std::fprintf(stderr, "kvtctl: %s: %s\n", OneLineText(options.webConfigPath).c_str(),
                 OneLineText(error).c_str());
    return EXIT_FILE;
  }
  std::string certificate, key;
  if (!ReadTlsFiles(web, &certificate, &key)) return EXIT_FILE;
  // The signals are taken by this thread alone, with sigtimedwait; every thread started from
  // here on has them blocked.
  sigset_t taken;
  sigemptyset(&taken);
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&taken, sig);
  pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Server server;
  server.gauges.sites = sites.size();
  server.gauges.lastReloadUnix = UnixMs() / 1000;
  server.sites = std::make_shared<const std::vector<Site>>(std::move(sites));
  // The reads run in kvtctl beside this program, which links none of the server's libraries;
  // this program's own --probe-worker where there is none.
  const std::string reader = ProgramBeside("kvtctl");
  server.pool = std::make_unique<WorkerPool>(reader.empty() ? "/proc/self/exe" : reader);
  server.lines = std::make_unique<ProbeLines>(
      [&server](const ProbeRequest& request, uint64_t deadlineMs) {
        return server.pool->Run(request, deadlineMs);
      },
      MonotonicMs);
  std::unique_ptr<PasswordCheck> check;
  if (!web.users.empty()) check = std::make_unique<PasswordCheck>(web.users);
  HttpServer http;
  if (!http.Start(address, certificate, key, check.get(),
                  [&server](const HttpRequest& request) { return Handle(server, request); },
                  &error)) {
    std::fprintf(stderr, "kvtctl: --listen %s: %s\n", OneLineText(options.listen).c_str(),
                 OneLineText(error).c_str());
    return EXIT_USAGE;
  }
  const std::string shownHost =
      address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  Log(std::string("listening on ") + (certificate.empty() ? "http://" : "https://") + shownHost +
      ":" + std::to_string(http.Port()) + " with " + std::to_string(server.gauges.sites) +
      " sites from " + options.sitesPath + (check ? ", basic authentication" : ""));
  for (;;) {
    const timespec wait{kHousekeepingSeconds, 0};
    const int sig = sigtimedwait(&taken, nullptr, &wait);
    if (sig == SIGHUP) {
      Reload(server, options.sitesPath);
    } else if (sig == SIGINT || sig == SIGTERM) {
      Log(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
      break;
    }
    server.pool->EndIdle(kWorkerIdleMs);
  }
  http.Stop();
  server.lines.reset();
  server.pool.reset();
  return EXIT_DONE;
}
