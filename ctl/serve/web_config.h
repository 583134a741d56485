// --web-config FILE: TLS and basic authentication for kvtctl serve, in the web configuration
// format of Prometheus's own exporters:
//
//   tls_server_config:
//     cert_file: /etc/kvt/serve.crt     # relative names: from the file's folder
//     key_file: /etc/kvt/serve.key
//   basic_auth_users:
//     prometheus: $2y$10$...             # bcrypt, as `htpasswd -nbB USER PASSWORD` makes it
//
// Both parts may be left out. A key this program does not know is refused, so that a setting
// meant to protect the server is never ignored.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

struct WebConfig {
  std::string certFile, keyFile;  // both or neither
  std::map<std::string, std::string> users;  // name: bcrypt hash
};

// The file's settings; false with the reason ("line 3: ...").
bool ReadWebConfig(const std::string& path, WebConfig* config, std::string* error);

// Checks a user's password against the bcrypt hashes. The work does not depend on whether the
// user exists, and the hashes are compared in constant time; a pair that passed is remembered (a
// bcrypt check takes tens of milliseconds, and Prometheus sends the same pair each scrape).
class PasswordCheck {
 public:
  explicit PasswordCheck(std::map<std::string, std::string> users);
  bool Passes(const std::string& user, const std::string& password);

 private:
  std::map<std::string, std::string> users_;
  std::mutex mutex_;
  std::set<std::string> passed_;  // user "\n" password
};

// Whether two texts are equal, in a time that depends on their lengths alone.
bool EqualInConstantTime(const std::string& a, const std::string& b);
