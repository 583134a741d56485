// The web configuration: TLS files and bcrypt users in the exporters' format, every mistake
// refused with its line; passwords checked against bcrypt hashes.
#include "ctl/serve/web_config.h"

#include <crypt.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// A bcrypt hash of password at the lowest cost, as htpasswd -nbB makes one at a higher.
std::string Bcrypt(const std::string& password, const char* prefix = "$2y$") {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  EXPECT_NE(crypt_gensalt_rn(prefix, 4, nullptr, 0, salt, sizeof salt), nullptr);
  crypt_data data{};
  return crypt_r(password.c_str(), salt, &data);
}

class WebConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kvt-web-config-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    unlink(Path().c_str());
    rmdir(dir_.c_str());
  }
  std::string Path() const { return dir_ + "/web.yml"; }
  bool Read(const std::string& text, WebConfig* config, std::string* error) {
    std::ofstream(Path()) << text;
    return ReadWebConfig(Path(), config, error);
  }
  std::string dir_;
};

TEST_F(WebConfigTest, TakesTlsFilesAndUsers) {
  const std::string hash = Bcrypt("secret");
  WebConfig config;
  std::string error;
  ASSERT_TRUE(Read("# for kvtctl serve\n"
                   "tls_server_config:\n"
                   "  cert_file: serve.crt\n"
                   "  key_file: /etc/kvt/serve.key\n"
                   "basic_auth_users:\n"
                   "  prometheus: " + hash + "\n",
                   &config, &error))
      << error;
  EXPECT_EQ(config.certFile, dir_ + "/serve.crt");  // from the file's folder
  EXPECT_EQ(config.keyFile, "/etc/kvt/serve.key");
  ASSERT_EQ(config.users.size(), 1u);
  EXPECT_EQ(config.users["prometheus"], hash);
}

TEST_F(WebConfigTest, AnEmptyFileAsksForNothing) {
  WebConfig config;
  std::string error;
  ASSERT_TRUE(Read("", &config, &error)) << error;
  EXPECT_TRUE(config.certFile.empty());
  EXPECT_TRUE(config.users.empty());
}

TEST_F(WebConfigTest, RefusesWhatItWouldNotKeepWithTheLine) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"tls_server_config:\n  cert_file: a.crt\n",
       "line 2: tls_server_config: needs both cert_file and key_file"},
      {"tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n  client_auth_type: "
       "RequireAndVerifyClientCert\n",
       "line 4: tls_server_config: client_auth_type is not supported"},
      {"http_server_config:\n  http2: true\n", "line 1: http_server_config is not supported"},
      {"basic_auth_users:\n  alice: plaintext\n",
       "line 2: basic_auth_users: alice: the password is no bcrypt hash ($2y$..., as htpasswd "
       "-nbB makes it)"},
      {"basic_auth_users:\n  alice: $1$abc$def\n",
       "line 2: basic_auth_users: alice: the password is no bcrypt hash ($2y$..., as htpasswd "
       "-nbB makes it)"},
      {"basic_auth_users: [a, b]\n", "line 1: basic_auth_users: needs USER: BCRYPT-HASH lines"},
      {"- a\n", "needs tls_server_config and basic_auth_users"},
      {"basic_auth_users:\n  alice: [\n", "line 3: end of sequence flow not found"},
  };
  for (const auto& c : cases) {
    WebConfig config;
    std::string error;
    EXPECT_FALSE(Read(c.text, &config, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST_F(WebConfigTest, AMissingFileIsTold) {
  WebConfig config;
  std::string error;
  EXPECT_FALSE(ReadWebConfig(dir_ + "/none.yml", &config, &error));
  EXPECT_EQ(error, "cannot read the file");
}

TEST(PasswordCheck, OnlyTheUsersOwnPasswordPasses) {
  PasswordCheck check({{"alice", Bcrypt("wonder")}, {"bob", Bcrypt("builder", "$2b$")}});
  EXPECT_TRUE(check.Passes("alice", "wonder"));
  EXPECT_TRUE(check.Passes("alice", "wonder"));  // remembered
  EXPECT_TRUE(check.Passes("bob", "builder"));
  EXPECT_FALSE(check.Passes("alice", "builder"));
  EXPECT_FALSE(check.Passes("alice", "wonde"));
  EXPECT_FALSE(check.Passes("alice", ""));
  EXPECT_FALSE(check.Passes("carol", "wonder"));
  EXPECT_FALSE(check.Passes("", ""));
}

TEST(EqualInConstantTime, ComparesEveryByte) {
  EXPECT_TRUE(EqualInConstantTime("abc", "abc"));
  EXPECT_TRUE(EqualInConstantTime("", ""));
  EXPECT_FALSE(EqualInConstantTime("abc", "abd"));
  EXPECT_FALSE(EqualInConstantTime("xbc", "abc"));
  EXPECT_FALSE(EqualInConstantTime("abc", "abcd"));
}

}  // namespace
