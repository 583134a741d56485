// make check's summary (scripts/check.sh) over stages played by a stand-in make: every stage
// runs, also after one failed, and the last lines count and name what passed and failed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "sim_fixture.h"

namespace {

using namespace e2e;

// A make that plays each stage from a table of outputs and exit statuses, and notes the
// targets it was asked for.
struct StandInMake {
  std::string dir = MakeTempDir("check");
  ~StandInMake() { RemoveTempDir(dir); }

  void Stage(const std::string& target, const std::string& output, int status) {
    std::ofstream(dir + "/" + target + ".out") << output;
    std::ofstream(dir + "/" + target + ".status") << status;
  }

  // scripts/check.sh with this make; its exit status, its output in *out.
  int Check(std::string* out) {
    const std::string make = dir + "/make";
    std::ofstream(make) << "#!/bin/sh\n"
                           "shift\n"  // --no-print-directory
                           "echo \"$1\" >> "
                        << ShellQuote(dir + "/asked") << "\ncat " << ShellQuote(dir) << "/$1.out\n"
                        << "exit $(cat " << ShellQuote(dir) << "/$1.status)\n";
    chmod(make.c_str(), 0755);
    return RunStatus("cd " + ShellQuote(KVT_SOURCE_DIR) + " && MAKE=" + ShellQuote(make) +
                         " CHECK_LOGS=" + ShellQuote(dir + "/logs") + " scripts/check.sh",
                     out);
  }
};

std::string Summary(const std::string& out) {
  const size_t at = out.find("==== make check: summary ====\n");
  return at == std::string::npos ? out : out.substr(at);
}

TEST(MakeCheck, EveryStageRunsAndTheSummaryNamesWhatFailed) {
  StandInMake make;
  make.Stage("unit", "100% tests passed, 0 tests failed out of 12\n", 0);
  make.Stage("asan", "error: the build broke\n", 2);
  make.Stage("fuzz-smoke",
             "fuzz: a passed: x\nfuzz: b FAILED; the input is in …\n"
             "fuzz: 1 targets passed, 1 failed\n",
             2);
  make.Stage("e2e",
             "95% tests passed, 2 tests failed out of 42\n\nThe following tests FAILED:\n"
             "\t370 - Edit.Form (Failed)\n"
             "\t406 - Line/Faults.Notice/Stops  # GetParam() = Stops (Timeout)\n"
             "Errors while running CTest\n",
             8);
  std::string out;
  EXPECT_EQ(make.Check(&out), 1);
  EXPECT_EQ(ReadFile(make.dir + "/asked"), "unit\nasan\nfuzz-smoke\ne2e\n");
  EXPECT_EQ(Summary(out),
            "==== make check: summary ====\n"
            "unit : 12 tests passed, 0 failed\n"
            "asan : did not get to its tests (exit status 2); see " +
                make.dir + "/logs/asan.log\n" +
                "fuzz : 1 targets passed, 1 failed: b\n"
                "e2e  : 40 tests passed, 2 failed: Edit.Form, Line/Faults.Notice/Stops\n"
                "make check: FAILED: asan fuzz e2e (the logs are in " +
                make.dir + "/logs/)\n");
  EXPECT_EQ(ReadFile(make.dir + "/logs/e2e.log").find("95% tests passed"), 0u);
}

TEST(MakeCheck, AllStagesPassedIsAPass) {
  StandInMake make;
  for (const char* stage : {"unit", "asan", "e2e"}) {
    make.Stage(stage, "100% tests passed, 0 tests failed out of 7\n", 0);
  }
  make.Stage("fuzz-smoke", "fuzz: 5 targets passed, 0 failed\n", 0);
  std::string out;
  EXPECT_EQ(make.Check(&out), 0);
  EXPECT_EQ(Summary(out),
            "==== make check: summary ====\n"
            "unit : 7 tests passed, 0 failed\n"
            "asan : 7 tests passed, 0 failed\n"
            "fuzz : 5 targets passed, 0 failed\n"
            "e2e  : 7 tests passed, 0 failed\n"
            "make check: PASSED\n");
}

// A stage whose counts say nothing failed but which ended badly, or ran no test, is no pass.
TEST(MakeCheck, AStageThatEndedBadlyOrRanNothingFails) {
  StandInMake make;
  make.Stage("unit", "100% tests passed, 0 tests failed out of 7\n", 2);
  make.Stage("asan", "No tests were found!!!\n", 0);
  make.Stage("fuzz-smoke", "fuzz: 5 targets passed, 0 failed\n", 0);
  make.Stage("e2e", "100% tests passed, 0 tests failed out of 7\n", 0);
  std::string out;
  EXPECT_EQ(make.Check(&out), 1);
  const std::string summary = Summary(out);
  EXPECT_NE(summary.find("unit : 7 tests passed, 0 failed, but it ended with exit status 2"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("asan : did not get to its tests (exit status 0)"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("make check: FAILED: unit asan ("), std::string::npos) << summary;
}

}  // namespace
