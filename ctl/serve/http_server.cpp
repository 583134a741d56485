#include "ctl/serve/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kRequestMemory = 16 * 1024;  // the request line and the headers fit in it
constexpr unsigned kIdleSeconds = 10;
constexpr unsigned kConnectionLimit = 4096;
constexpr size_t kThreadStack = 256 * 1024;
constexpr char kRealm[] = "kvtctl serve";

void LogLibraryError(void*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::fprintf(stderr, "kvtctl serve: %s\n", line.c_str());
}

MHD_Result Queue(MHD_Connection* connection, const HttpAnswer& answer, bool askForLogin) {
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  if (answer.status == MHD_HTTP_METHOD_NOT_ALLOWED) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  }
  const MHD_Result queued =
      askForLogin ? MHD_queue_basic_auth_fail_response(connection, kRealm, response)
                  : MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

int OpenListeningSocket(const ListenAddress& address, uint16_t* port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  if (const int rc = getaddrinfo(address.host.empty() ? nullptr : address.host.c_str(),
                                 service.c_str(), &hints, &found);
      rc != 0) {
    *error = address.host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 512) != 0) {
      *error = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  *port = ntohs(bound.ss_family == AF_INET6
                    ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return fd;
}

}  // namespace

struct HttpServer::Daemon {
  MHD_Daemon* daemon = nullptr;
  Handler handler;
  PasswordCheck* check = nullptr;
  std::string certificate, key;
};

namespace {

// GET and HEAD only, the user's password when users are configured, then the handler's answer.
// The request has no body to wait for, so the answer is queued at once.
MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t*, void**) {
  auto& daemon = *static_cast<HttpServer::Daemon*>(context);
  if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 &&
      std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
    return Queue(connection, {MHD_HTTP_METHOD_NOT_ALLOWED, "text/plain; charset=utf-8",
                              "Only GET and HEAD.\n"},
                 false);
  }
  if (daemon.check) {
    char* password = nullptr;
    char* user = MHD_basic_auth_get_username_password(connection, &password);
    const bool passes = user && password && daemon.check->Passes(user, password);
    MHD_free(user);
    MHD_free(password);
    if (!passes) {
      return Queue(connection, {401, "text/plain; charset=utf-8", "Unauthorized.\n"}, true);
    }
  }
  HttpRequest request;
  request.path = url;
  if (const char* target = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "target")) {
    request.target = target;
  }
  if (const char* timeout = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                        "X-Prometheus-Scrape-Timeout-Seconds")) {
    request.scrapeTimeout = timeout;
  }
  return Queue(connection, daemon.handler(request), false);
}

}  // namespace

HttpServer::HttpServer() = default;
HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const ListenAddress& address, const std::string& certificate,
                       const std::string& key, PasswordCheck* check, Handler handler,
                       std::string* error) {
  Stop();
  const bool tls = !certificate.empty();
  if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
    *error = "this libmicrohttpd has no TLS";
    return false;
  }
  const int fd = OpenListeningSocket(address, &port_, error);
  if (fd < 0) return false;
  daemon_ = std::make_unique<Daemon>();
  daemon_->handler = std::move(handler);
  daemon_->check = check;
  daemon_->certificate = certificate;
  daemon_->key = key;
  // ITC: the daemon can be told to stop listening before it stops.
  unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD |
                   MHD_USE_ERROR_LOG | MHD_USE_ITC;
  if (tls) flags |= MHD_USE_TLS;
  MHD_OptionItem options[] = {
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&LogLibraryError), nullptr},
      {MHD_OPTION_LISTEN_SOCKET, fd, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kRequestMemory), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, nullptr},
      {MHD_OPTION_THREAD_STACK_SIZE, static_cast<intptr_t>(kThreadStack), nullptr},
      {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0,
       const_cast<char*>(daemon_->certificate.c_str())},
      {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0,
       const_cast<char*>(daemon_->key.c_str())},
      {MHD_OPTION_END, 0, nullptr},
  };
  daemon_->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Answer, daemon_.get(),
                                     MHD_OPTION_ARRAY, options, MHD_OPTION_END);
  if (!daemon_->daemon) {
    close(fd);
    daemon_.reset();
    *error = tls ? "cannot start the server (is the key the certificate's?)"
                 : "cannot start the server";
    return false;
  }
  return true;
}

void HttpServer::Stop() {
  if (!daemon_) return;
  if (daemon_->daemon) {
    const MHD_socket fd = MHD_quiesce_daemon(daemon_->daemon);
    MHD_stop_daemon(daemon_->daemon);
    if (fd != MHD_INVALID_SOCKET) close(fd);
  }
  daemon_.reset();
}

bool ParseListenAddress(const std::string& text, ListenAddress* address, std::string* error) {
  std::string host, port;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find("]:");
    if (close == std::string::npos) {
      *error = "needs [ADDRESS]:PORT";
      return false;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon) {
      *error = "needs ADDRESS:PORT (an IPv6 address in brackets)";
      return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  char* end = nullptr;
  const long number = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != '\0' || port[0] < '0' || port[0] > '9' || number > 65535) {
    *error = "needs a port from 0 to 65535";
    return false;
  }
  address->host = host;
  address->port = static_cast<uint16_t>(number);
  return true;
}
