// kvtctl serve's HTTP side, on libmicrohttpd: a thread per connection (a probe blocks its
// connection until its read ends), GET and HEAD only, the request line and headers limited to
// 16 KiB together, a client silent for 10 s cut off, TLS and basic authentication from the web
// configuration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ctl/serve/web_config.h"

// The address of --listen: "HOST:PORT", "[IPV6]:PORT"; PORT 0: one the system picks.
struct ListenAddress {
  std::string host;
  uint16_t port = 0;
};
bool ParseListenAddress(const std::string& text, ListenAddress* address, std::string* error);

struct HttpRequest {
  std::string path;
  std::string target;         // the query's target=
  std::string scrapeTimeout;  // X-Prometheus-Scrape-Timeout-Seconds, empty when not sent
};

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

class HttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpRequest& request)>;
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens at address and answers with handler; certificate and key (PEM texts) when both are
  // given; users' passwords checked by check when it is not null. false with the reason.
  bool Start(const ListenAddress& address, const std::string& certificate, const std::string& key,
             PasswordCheck* check, Handler handler, std::string* error);
  // The port it listens on (the one picked for port 0).
  uint16_t Port() const { return port_; }
  // Stops listening and waits for the connections' threads.
  void Stop();

  struct Daemon;  // the library's daemon and what its callbacks need

 private:
  std::unique_ptr<Daemon> daemon_;
  uint16_t port_ = 0;
};
