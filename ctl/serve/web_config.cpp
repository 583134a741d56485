#include "ctl/serve/web_config.h"

#include <crypt.h>
#include <yaml-cpp/yaml.h>

#include <memory>

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string Where(const YAML::Node& node) {
  const YAML::Mark mark = node.Mark();
  return mark.line >= 0 ? "line " + std::to_string(mark.line + 1) + ": " : "";
}

// A bcrypt hash that crypt can check: "$2b$", "$2y$" or "$2a$" and a cost it takes.
bool BcryptHash(const std::string& hash) {
  if (hash.rfind("$2b$", 0) != 0 && hash.rfind("$2y$", 0) != 0 && hash.rfind("$2a$", 0) != 0) {
    return false;
  }
  return crypt_checksalt(hash.c_str()) == CRYPT_SALT_OK;
}

bool ReadTls(const YAML::Node& tls, const std::string& folder, WebConfig* config,
             std::string* error) {
  if (!tls.IsMap()) {
    *error = Where(tls) + "tls_server_config: needs cert_file and key_file";
    return false;
  }
  for (const auto& entry : tls) {
    const std::string key = entry.first.as<std::string>();
    if (key != "cert_file" && key != "key_file") {
      *error = Where(entry.first) + "tls_server_config: " + key + " is not supported";
      return false;
    }
    std::string value = entry.second.IsScalar() ? entry.second.as<std::string>() : "";
    if (value.empty()) {
      *error = Where(entry.second) + key + ": needs a file name";
      return false;
    }
    if (value[0] != '/') value = folder + value;
    (key == "cert_file" ? config->certFile : config->keyFile) = value;
  }
  if (config->certFile.empty() || config->keyFile.empty()) {
    *error = Where(tls) + "tls_server_config: needs both cert_file and key_file";
    return false;
  }
  return true;
}

bool ReadUsers(const YAML::Node& users, WebConfig* config, std::string* error) {
  if (!users.IsMap()) {
    *error = Where(users) + "basic_auth_users: needs USER: BCRYPT-HASH lines";
    return false;
  }
  for (const auto& entry : users) {
    const std::string user = entry.first.as<std::string>();
    const std::string hash = entry.second.IsScalar() ? entry.second.as<std::string>() : "";
    if (user.empty() || user.find(':') != std::string::npos) {
      *error = Where(entry.first) + "basic_auth_users: \"" + user + "\" is no user name";
      return false;
    }
    if (!BcryptHash(hash)) {
      *error = Where(entry.second) + "basic_auth_users: " + user +
               ": the password is no bcrypt hash ($2y$..., as htpasswd -nbB makes it)";
      return false;
    }
    config->users[user] = hash;
  }
  return true;
}

}  // namespace

bool ReadWebConfig(const std::string& path, WebConfig* config, std::string* error) {
  *config = WebConfig{};
  YAML::Node root;
  try {
    root = YAML::LoadFile(path);
  } catch (const YAML::BadFile&) {
    *error = "cannot read the file";
    return false;
  } catch (const YAML::Exception& e) {
    *error = (e.mark.line >= 0 ? "line " + std::to_string(e.mark.line + 1) + ": " : "") + e.msg;
    return false;
  }
  if (root.IsNull()) return true;
  if (!root.IsMap()) {
    *error = "needs tls_server_config and basic_auth_users";
    return false;
  }
  try {
    for (const auto& entry : root) {
      const std::string key = entry.first.as<std::string>();
      bool ok = true;
      if (key == "tls_server_config") {
        ok = ReadTls(entry.second, Folder(path), config, error);
      } else if (key == "basic_auth_users") {
        ok = ReadUsers(entry.second, config, error);
      } else {
        *error = Where(entry.first) + key + " is not supported";
        ok = false;
      }
      if (!ok) return false;
    }
  } catch (const YAML::Exception& e) {
    *error = (e.mark.line >= 0 ? "line " + std::to_string(e.mark.line + 1) + ": " : "") + e.msg;
    return false;
  }
  return true;
}

bool EqualInConstantTime(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

PasswordCheck::PasswordCheck(std::map<std::string, std::string> users)
    : users_(std::move(users)) {}

bool PasswordCheck::Passes(const std::string& user, const std::string& password) {
  const std::string pair = user + "\n" + password;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (passed_.count(pair)) return true;
  }
  // A user who does not exist costs the same check, against a hash of its own.
  static const std::string kNobody = "$2y$10$abcdefghijklmnopqrstuu5Nd0Wbdc5Vz3ZXyLxhc1Wqk/3yKSHcW";
  const auto it = users_.find(user);
  const std::string& hash = it == users_.end() ? kNobody : it->second;
  auto data = std::make_unique<crypt_data>();
  const char* computed = crypt_r(password.c_str(), hash.c_str(), data.get());
  const bool ok = computed && computed[0] != '*' && EqualInConstantTime(computed, hash) &&
                  it != users_.end();
  if (ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (passed_.size() >= 256) passed_.clear();
    passed_.insert(pair);
  }
  return ok;
}
