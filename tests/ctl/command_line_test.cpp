#include "ctl/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctl/commands.h"

namespace {

using Args = std::vector<std::string>;

// Command lines that run, with what they set.
TEST(CommandLine, OptionsAndOperandsOfARun) {
  const struct {
    Args args;
    const char* defaultPort;
    std::string port;
    int node, pauseMs;
    bool json;
    std::string command;
    Args operands;
  } cases[] = {
      {{"status"}, nullptr, "/dev/ttyS0", 1, 1000, false, "status", {}},
      {{"status"}, "tcp:192.0.2.1:4001", "tcp:192.0.2.1:4001", 1, 1000, false, "status", {}},
      {{"--port", "sim", "--node=7", "--pause", "0", "--json", "status"},
       "/dev/ttyUSB0",
       "sim",
       7,
       0,
       true,
       "status",
       {}},
      // Options after the command too.
      {{"get", "a.cfg", "--node", "247", "--port=/dev/ttyUSB1"},
       nullptr,
       "/dev/ttyUSB1",
       247,
       1000,
       false,
       "get",
       {"a.cfg"}},
      // "--" ends the options: a file name may begin with "-".
      {{"--", "get", "-x.cfg"}, nullptr, "/dev/ttyS0", 1, 1000, false, "get", {"-x.cfg"}},
      {{"diff", "a.cfg", "b.cfg", "--pause", "600000"},
       nullptr,
       "/dev/ttyS0",
       1,
       600000,
       false,
       "diff",
       {"a.cfg", "b.cfg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedCommandLine p = ParseCommandLine(c.args, c.defaultPort);
    ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
    EXPECT_EQ(p.options.port, c.port);
    EXPECT_EQ(p.options.node, c.node);
    EXPECT_EQ(p.options.pauseMs, c.pauseMs);
    EXPECT_EQ(p.options.json, c.json);
    EXPECT_EQ(p.options.command, c.command);
    EXPECT_EQ(p.options.operands, c.operands);
  }
}

TEST(CommandLine, TheCommandsOwnOptionsAndOperands) {
  ParsedCommandLine p = ParseCommandLine({"hold", "16"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.zone, 16);
  p = ParseCommandLine({"service", "on"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_TRUE(p.options.on);
  p = ParseCommandLine({"service", "off"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_FALSE(p.options.on);
  p = ParseCommandLine({"scan", "--nodes", "5-9", "--timeout=50"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.firstNode, 5);
  EXPECT_EQ(p.options.lastNode, 9);
  EXPECT_EQ(p.options.timeoutMs, 50);
  p = ParseCommandLine({"scan", "--nodes", "7"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.firstNode, 7);
  EXPECT_EQ(p.options.lastNode, 7);
  p = ParseCommandLine({"scan"}, nullptr);
  EXPECT_EQ(p.options.firstNode, 1);
  EXPECT_EQ(p.options.lastNode, 247);
  EXPECT_EQ(p.options.timeoutMs, 0) << "scan's own default";
  EXPECT_EQ(p.options.attempts, 0) << "scan's own default";
  // --timeout and --attempts are options of every command.
  for (const Args& args : {Args{"--timeout", "600000", "--attempts=8", "hold", "3"},
                           Args{"status", "--attempts", "8", "--timeout=600000"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    p = ParseCommandLine(args, nullptr);
    ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
    EXPECT_EQ(p.options.timeoutMs, 600000);
    EXPECT_EQ(p.options.attempts, 8);
  }
  p = ParseCommandLine({"status"}, nullptr);
  EXPECT_EQ(p.options.timeoutMs, 0);
  EXPECT_EQ(p.options.attempts, 0);
  p = ParseCommandLine({"send", "a.cfg", "--yes", "--verify"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_TRUE(p.options.yes && p.options.verify);
  p = ParseCommandLine({"trend", "3", "t.txt", "--svg", "t.svg", "--force", "--chart"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.zone, 3);
  EXPECT_EQ(p.options.svgPath, "t.svg");
  EXPECT_TRUE(p.options.force && p.options.chart);
  EXPECT_EQ(p.options.operands, (Args{"3", "t.txt"}));
  p = ParseCommandLine({"diff", "a.cfg", "--all"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_TRUE(p.options.all);
  p = ParseCommandLine({"watch"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.everySeconds, 10);
  EXPECT_EQ(p.options.count, 0);
  EXPECT_TRUE(p.options.csvPath.empty() && p.options.jsonlPath.empty());
  EXPECT_FALSE(p.options.pauseGiven) << "watch's own pause";
  p = ParseCommandLine({"watch", "--every=1", "--count", "3600", "--jsonl", "log/%F.jsonl",
                        "--pause", "1000"},
                       nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.everySeconds, 1);
  EXPECT_EQ(p.options.count, 3600);
  EXPECT_EQ(p.options.jsonlPath, "log/%F.jsonl");
  EXPECT_TRUE(p.options.pauseGiven);
  p = ParseCommandLine({"watch", "--every", "86400", "--csv", "-"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.everySeconds, 86400);
  EXPECT_EQ(p.options.csvPath, "-");
}

// Wrong command lines: the message on the first line, the usage under it.
TEST(CommandLine, UsageErrors) {
  const struct {
    Args args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"frob"}, "unknown command frob"},
      {{"--frob", "status"}, "unknown option --frob"},
      {{"--json=1", "status"}, "--json: takes no value"},
      {{"status", "--port"}, "--port: needs a value"},
      {{"--node", "0", "status"}, "--node: needs a node address from 1 to 247"},
      {{"--node", "248", "status"}, "--node: needs a node address from 1 to 247"},
      {{"--node", "-1", "status"}, "--node: needs a node address from 1 to 247"},
      {{"--node", "1x", "status"}, "--node: needs a node address from 1 to 247"},
      {{"--pause", "-5", "status"}, "--pause: needs milliseconds from 0 to 600000"},
      {{"--pause", "600001", "status"}, "--pause: needs milliseconds from 0 to 600000"},
      {{"--trace=", "status"}, "--trace: needs a file name"},
      {{"hold"}, "hold: too few arguments"},
      {{"hold", "0"}, "hold: ZONE must be a zone from 1 to 16, not \"0\""},
      {{"ack", "17"}, "ack: ZONE must be a zone from 1 to 16, not \"17\""},
      {{"trend", "three"}, "trend: ZONE must be a zone from 1 to 16, not \"three\""},
      {{"service", "maybe"}, "service: on or off, not \"maybe\""},
      {{"status", "now"}, "status: too many arguments"},
      {{"diff", "a", "b", "c"}, "diff: too many arguments"},
      {{"get", "a.cfg", "--json"}, "--json is not an option of get"},
      {{"status", "--force"}, "--force is not an option of status"},
      {{"get", "a.cfg", "--svg", "x.svg"}, "--svg is not an option of get"},
      {{"trend", "3", "--json", "--chart"}, "--json and --chart exclude each other"},
      {{"scan", "--nodes", "9-5"}, "--nodes: needs nodes A-B, 1 <= A <= B <= 247"},
      {{"scan", "--nodes", "0-5"}, "--nodes: needs nodes A-B, 1 <= A <= B <= 247"},
      {{"scan", "--timeout", "0"}, "--timeout: needs milliseconds from 1 to 600000"},
      {{"--timeout", "600001", "status"}, "--timeout: needs milliseconds from 1 to 600000"},
      {{"get", "a.cfg", "--timeout=1s"}, "--timeout: needs milliseconds from 1 to 600000"},
      {{"--timeout", "status"}, "--timeout: needs milliseconds from 1 to 600000"},
      {{"--attempts", "0", "status"}, "--attempts: needs a number from 1 to 8"},
      {{"--attempts", "9", "release"}, "--attempts: needs a number from 1 to 8"},
      {{"--attempts=-1", "release"}, "--attempts: needs a number from 1 to 8"},
      {{"release", "--attempts"}, "--attempts: needs a value"},
      {{"watch", "--every", "0"}, "--every: needs seconds from 1 to 86400"},
      {{"watch", "--every", "86401"}, "--every: needs seconds from 1 to 86400"},
      {{"watch", "--count", "0"}, "--count: needs a number of periods, 1 or more"},
      {{"watch", "--csv="}, "--csv: needs a file name"},
      {{"watch", "--csv", "a", "--jsonl", "b"}, "--csv and --jsonl exclude each other"},
      {{"watch", "now"}, "watch: too many arguments"},
      {{"status", "--every", "5"}, "--every is not an option of status"},
      {{"metrics", "--csv", "m.csv"}, "--csv is not an option of metrics"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedCommandLine p = ParseCommandLine(c.args, nullptr);
    ASSERT_EQ(p.action, CommandLineAction::USAGE);
    EXPECT_EQ(p.text.substr(0, p.text.find('\n')), "kvtctl: " + c.message);
    EXPECT_NE(p.text.find("\nUsage: kvtctl "), std::string::npos) << p.text;
  }
}

// Every line of a help text within 79 characters, for a terminal of 80 columns.
void ExpectFitsEightyColumns(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    size_t characters = 0;
    for (unsigned char c : line) characters += (c & 0xC0) != 0x80;
    EXPECT_LE(characters, 79u) << line;
    start = end + 1;
  }
}

// The one table names each command, what runs it and whether it needs the monitor; the help
// lists them in its order.
TEST(CommandLine, TheTableNamesWhatRunsEachCommand) {
  using Run = int (*)(const CtlOptions&);
  const struct {
    const char* name;
    Run run;
    bool monitorWithOneFile, monitorWithTwo;
  } cases[] = {
      {"status", RunStatus, true, true},   {"get", RunGet, true, true},
      {"send", RunSend, true, true},       {"show", RunShow, false, false},
      {"diff", RunDiff, true, false},      {"trend", RunTrend, true, true},
      {"logs", RunLogs, true, true},       {"sensors", RunSensors, true, true},
      {"hold", RunHold, true, true},       {"release", RunRelease, true, true},
      {"service", RunService, true, true}, {"clock", RunClock, true, true},
      {"ack", RunAck, true, true},         {"scan", RunScan, true, true},
      {"ports", RunPorts, false, false},   {"metrics", RunMetrics, true, true},
      {"serve", RunServe, false, false},   {"report", RunReport, true, true},
      {"audit", RunAudit, false, false},
      {"watch", RunWatch, true, true},
  };
  ASSERT_EQ(Commands().size(), std::size(cases));
  size_t helpAt = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const CommandDescription* c = FindCommand(cases[i].name);
    ASSERT_EQ(c, &Commands()[i]);
    EXPECT_EQ(c->run, cases[i].run);
    CtlOptions options;
    options.operands = {"a.cfg"};
    EXPECT_EQ(NeedsMonitor(*c, options), cases[i].monitorWithOneFile);
    options.operands = {"a.cfg", "b.cfg"};
    EXPECT_EQ(NeedsMonitor(*c, options), cases[i].monitorWithTwo);
    const size_t at = GeneralHelp().find(std::string("\n  ") + c->synopsis);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, helpAt);
    helpAt = at;
  }
  EXPECT_EQ(FindCommand("frob"), nullptr);
}

TEST(CommandLine, ServeTakesItsSitesListenAddressAndWebConfig) {
  ParsedCommandLine p = ParseCommandLine({"serve", "--sites", "/etc/kvt/sites"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.sitesPath, "/etc/kvt/sites");
  EXPECT_EQ(p.options.listen, "127.0.0.1:10459");
  EXPECT_EQ(p.options.webConfigPath, "");
  p = ParseCommandLine(
      {"serve", "--sites=s", "--listen", "[::]:9000", "--web-config", "/etc/kvt/web.yml"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.listen, "[::]:9000");
  EXPECT_EQ(p.options.webConfigPath, "/etc/kvt/web.yml");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"serve"}, "kvtctl: serve: needs --sites FILE\n"},
      {{"serve", "--sites", ""}, "kvtctl: --sites: needs a file name\n"},
      {{"metrics", "--listen", "1.2.3.4:5"}, "kvtctl: --listen is not an option of metrics\n"},
      {{"serve", "--sites", "s", "extra"}, "kvtctl: serve: too many arguments\n"},
  };
  for (const auto& r : refused) {
    p = ParseCommandLine(r.args, nullptr);
    EXPECT_EQ(p.action, CommandLineAction::USAGE);
    EXPECT_EQ(p.text.substr(0, p.text.find('\n') + 1), r.message);
  }
}

// report's and audit's options, what they need and what excludes what.
TEST(CommandLine, TheRecordsOptions) {
  ParsedCommandLine p = ParseCommandLine(
      {"report", "-o", "r.html", "--as-found=a.cfg", "--as-left", "b.cfg", "--technician",
       "Jane Doe", "--note", "two\nlines", "--session-log", "s.log", "--csv", "c.csv", "--force"},
      nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.outputPath, "r.html");
  EXPECT_EQ(p.options.asFoundPath, "a.cfg");
  EXPECT_EQ(p.options.asLeftPath, "b.cfg");
  EXPECT_EQ(p.options.technician, "Jane Doe");
  EXPECT_EQ(p.options.note, "two\nlines");
  EXPECT_EQ(p.options.sessionLogPath, "s.log");
  EXPECT_EQ(p.options.csvPath, "c.csv");
  EXPECT_TRUE(p.options.force);
  // With a setup file as left, report reads no monitor.
  EXPECT_FALSE(NeedsMonitor(*FindCommand("report"), p.options));
  p.options.asLeftPath.clear();
  EXPECT_TRUE(NeedsMonitor(*FindCommand("report"), p.options));

  p = ParseCommandLine({"audit", "--template", "t.toml", "a.cfg", "b.cfg", "--json"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::RUN) << p.text;
  EXPECT_EQ(p.options.templatePath, "t.toml");
  EXPECT_EQ(p.options.operands, (Args{"a.cfg", "b.cfg"}));

  const struct {
    Args args;
    std::string message;
  } refused[] = {
      {{"report"}, "report: -o REPORT.html is needed"},
      {{"report", "--output="}, "--output: needs a file name"},
      {{"audit", "a.cfg"}, "audit: --template TEMPLATE.toml is needed"},
      {{"audit", "--template", "t.toml"}, "audit: too few arguments"},
      {{"audit", "--template", "t.toml", "a.cfg", "--json", "--csv", "-"},
       "--csv - and --json both write standard output"},
      {{"status", "-o", "x.html"}, "--output is not an option of status"},
      {{"get", "a.cfg", "--template", "t.toml"}, "--template is not an option of get"},
      {{"audit", "--template", "t", "a.cfg", "--technician", "x"},
       "--technician is not an option of audit"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    p = ParseCommandLine(c.args, nullptr);
    ASSERT_EQ(p.action, CommandLineAction::USAGE);
    EXPECT_EQ(p.text.substr(0, p.text.find('\n')), "kvtctl: " + c.message);
  }
}

TEST(CommandLine, HelpAndVersion) {
  ParsedCommandLine p = ParseCommandLine({"--help"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::HELP);
  EXPECT_EQ(p.text, GeneralHelp());
  EXPECT_EQ(ParseCommandLine({"-h"}, nullptr).text, GeneralHelp());
  for (const char* command :
       {"status", "get", "send", "show", "diff", "trend", "logs", "sensors", "hold", "release",
        "service", "clock", "ack", "scan", "ports", "metrics", "report", "audit"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(GeneralHelp().find(std::string("\n  ") + command), std::string::npos);
    p = ParseCommandLine({command, "--help"}, nullptr);
    ASSERT_EQ(p.action, CommandLineAction::HELP);
    EXPECT_EQ(p.text, CommandHelp(command));
    EXPECT_EQ(p.text.rfind(std::string("Usage: kvtctl [OPTIONS] ") + command, 0), 0u) << p.text;
    ExpectFitsEightyColumns(p.text);
  }
  ExpectFitsEightyColumns(GeneralHelp());
  // Help wins over an operand that would be wrong.
  EXPECT_EQ(ParseCommandLine({"hold", "99", "--help"}, nullptr).action, CommandLineAction::HELP);
  EXPECT_EQ(CommandHelp("frob"), "");
  p = ParseCommandLine({"--version"}, nullptr);
  ASSERT_EQ(p.action, CommandLineAction::VERSION);
  // The version and the source revision (a commit, "unknown" outside git).
  const std::string start = std::string("kvtctl ") + KVT_VERSION + " (revision ";
  EXPECT_EQ(p.text.rfind(start, 0), 0u) << p.text;
  EXPECT_GT(p.text.size(), start.size() + 2) << p.text;
  EXPECT_EQ(p.text.substr(p.text.size() - 2), ")\n") << p.text;
}

}  // namespace
