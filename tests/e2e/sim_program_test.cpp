// kvt-sim as a program: a --load file that is no setup stops it at start with exit 2 and one
// line; the fault rate is in its help.
#include <gtest/gtest.h>

#include <string>

#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

TEST(SimProgram, ALoadFileThatIsNoSetupIsRefusedAtStart) {
  const std::string dir = MakeTempDir("sim-load");
  const std::string text = dir + "/notes.cfg";
  e2e::Run("printf 'hello world\\n' > " + ShellQuote(text));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {text, "12 bytes; a setup file has 1870"},
      {dir, "Is a directory"},
      {dir + "/missing.cfg", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string out = e2e::Run(ShellQuote(BinaryDir() + "/kvt-sim") + " --pty --load " +
                                     ShellQuote(c.path) + " </dev/null >" +
                                     ShellQuote(dir + "/out") + " 2>" + ShellQuote(dir + "/err") +
                                     "; echo $?");
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(ReadFile(dir + "/err"), "kvt-sim: " + c.path + ": " + c.reason + "\n");
    EXPECT_EQ(ReadFile(dir + "/out"), "");  // no pty was made
  }
  e2e::Run("rm -rf " + ShellQuote(dir));
}

TEST(SimProgram, HelpNamesTheFaultRate) {
  const std::string help = e2e::Run(ShellQuote(BinaryDir() + "/kvt-sim") + " --help");
  EXPECT_NE(help.find("--fail-rate P"), std::string::npos) << help;
}

}  // namespace
