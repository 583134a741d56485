// kvtctl's commands against a scripted monitor on the virtual clock: which node each request
// goes to, what a device command writes back, a refusal, the limits of the command line, and
// scan against answers that come late.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/command_line.h"
#include "ctl/commands.h"
#include "ctl/session.h"
#include "link/block_transfers_test_support.h"
#include "link/device_command_steps.h"
#include "link/modbus_transaction.h"
#include "model/enumerations.h"
#include "model/gas_table.h"

namespace {

using link_test::Bytes;
using link_test::Chunk;
using link_test::Pattern;
using link_test::ReadResponse;
using link_test::WithCrc;
using link_test::WriteResponse;

// One request the monitor is to see, in order, and its answer (none: silence).
struct Reply {
  size_t requestSize;  // 8 for a read, 9 + the block's length for a write
  std::vector<Chunk> answer;
};

constexpr size_t kRead = 8;
constexpr size_t WriteOf(size_t length) { return 9 + length; }

// A request as the monitor received it.
struct Request {
  uint8_t node, function;
  uint16_t reg;
  Bytes block;  // a write's
  uint64_t atMs;  // when its last byte went out
};

struct CommandRun {
  int code = -1;
  std::string out, err;
  std::vector<Request> requests;
  uint64_t tookMs = 0;
};

class SessionCommandsTest : public testing::Test {
 protected:
  void TearDown() override {
    CloseSession();
    SetSessionMachineHooks({});
  }

  // Runs the command line (after --port sim --pause 0) against a peer that answers the replies
  // in order.
  static CommandRun RunCommand(const std::vector<std::string>& args, const std::vector<Reply>& replies) {
    std::vector<std::string> all = {"--port", "sim", "--pause", "0"};
    all.insert(all.end(), args.begin(), args.end());
    const ParsedCommandLine parsed = ParseCommandLine(all, nullptr);
    CommandRun run;
    EXPECT_EQ(parsed.action, CommandLineAction::RUN) << parsed.text;
    if (parsed.action != CommandLineAction::RUN) return run;
    pc::ScriptedSerialPeer* peer = nullptr;
    uint64_t startMs = 0;
    SetSessionMachineHooks({true, [&] {
                              peer = pc::AttachScriptedSerialPeer(0);
                              ASSERT_NE(peer, nullptr);
                              size_t total = 0;
                              for (const Reply& r : replies) {
                                total += r.requestSize;
                                if (!r.answer.empty()) peer->ReplyAfter(total, r.answer);
                              }
                              startMs = pc::NowMs();
                            }});
    const CommandDescription* command = FindCommand(parsed.options.command);
    EXPECT_NE(command, nullptr) << parsed.options.command;
    if (command == nullptr) return run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.code = command->run(parsed.options);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    if (peer) {
      run.tookMs = pc::NowMs() - startMs;
      run.requests = Requests(peer->SentLog());
    }
    CloseSession();
    return run;
  }

  static std::vector<Request> Requests(const std::vector<pc::ScriptedSerialPeer::Sent>& sent) {
    std::vector<Request> requests;
    for (size_t at = 0; at + kRead <= sent.size();) {
      Request r{sent[at].byte, sent[at + 1].byte,
                static_cast<uint16_t>(sent[at + 2].byte << 8 | sent[at + 3].byte), {}, 0};
      const size_t length = static_cast<size_t>(sent[at + 4].byte << 8 | sent[at + 5].byte);
      const size_t size = r.function == MODBUS_WRITE_BLOCK ? WriteOf(length) : kRead;
      if (at + size > sent.size()) break;
      if (r.function == MODBUS_WRITE_BLOCK) {
        for (size_t i = 0; i < length; ++i) r.block.push_back(sent[at + 7 + i].byte);
      }
      r.atMs = sent[at + size - 1].atMs;
      requests.push_back(r);
      at += size;
    }
    return requests;
  }
};

// A monitor on node 7 whose system block says node 1: every request goes to node 7, and a
// failure names node 7.
TEST_F(SessionCommandsTest, EveryRequestGoesToTheNodeOfTheCommandLine) {
  Bytes system = Pattern(54, 2);
  system[8] = 1;  // the stored node address
  const CommandRun done = RunCommand({"--node", "7", "status"},
                              {{kRead, {{10, ReadResponse(Pattern(10, 1), 7)}}},
                               {kRead, {{10, ReadResponse(system, 7)}}},
                               {kRead, {{10, ReadResponse(Pattern(1248, 3), 7)}}}});
  EXPECT_EQ(done.code, 0) << done.err;
  ASSERT_EQ(done.requests.size(), 3u);
  for (const Request& r : done.requests) EXPECT_EQ(r.node, 7) << "register " << r.reg;

  const CommandRun failed =
      RunCommand({"--node", "7", "--attempts", "1", "status"},
                 {{kRead, {{10, ReadResponse(Pattern(10, 1), 7)}}},
                  {kRead, {{10, ReadResponse(system, 7)}}},
                  {kRead, {}}});
  EXPECT_EQ(failed.code, 3);
  EXPECT_EQ(failed.err, "kvtctl: TIME OUT ERROR (node 7 on sim)\n");
  ASSERT_EQ(failed.requests.size(), 3u);
  EXPECT_EQ(failed.requests[2].node, 7);
}

// Each device command writes back the block it read, with only its own fields changed.
TEST_F(SessionCommandsTest, DeviceCommandsWriteBackWhatTheyReadWithOnlyTheirFieldsChanged) {
  const Bytes status = Pattern(10, 4);  // alarm count, active zone, options, faults: all set
  Bytes zones = Pattern(1248, 6);
  zones[2 * 78 + 28] = 2;  // zone 3 in alarm
  struct Case {
    std::vector<std::string> args;
    std::vector<Reply> replies;
    uint16_t writtenRegister;
    Bytes written;  // what the write carries
  };
  auto with = [](Bytes block, std::vector<std::pair<size_t, uint8_t>> changes) {
    for (const auto& [at, value] : changes) block[at] = value;
    return block;
  };
  const Bytes zone3(zones.begin() + 2 * 78, zones.begin() + 3 * 78);
  const Case cases[] = {
      {{"release"},
       {{kRead, {{10, ReadResponse(status)}}}, {WriteOf(10), {{10, WriteResponse(23, 10)}}}},
       23,
       with(status, {{0, 0}})},
      {{"hold", "2"},
       {{kRead, {{10, ReadResponse(status)}}}, {WriteOf(10), {{10, WriteResponse(24, 10)}}}},
       24,
       with(status, {{0, 1}, {3, 1}})},
      {{"service", "on"},
       {{kRead, {{10, ReadResponse(status)}}}, {WriteOf(10), {{10, WriteResponse(27, 10)}}}},
       27,
       with(status, {{0, 3}, {1, 0}})},
      {{"service", "off"},
       {{kRead, {{10, ReadResponse(status)}}}, {WriteOf(10), {{10, WriteResponse(28, 10)}}}},
       28,
       with(status, {{0, 0}, {1, 2}})},
      {{"ack", "3"},
       {{kRead, {{10, ReadResponse(zones)}}},
        {WriteOf(78), {{10, WriteResponse(0x1203, 78)}}},
        {kRead, {{10, ReadResponse(status)}}}},
       0x1203,
       with(zone3, {{28, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandRun run = RunCommand(c.args, c.replies);
    EXPECT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(run.requests.size(), c.replies.size());
    const Request& write = run.requests[1];
    EXPECT_EQ(run.requests[0].function, MODBUS_READ_BLOCK) << "read before the write";
    EXPECT_EQ(write.function, MODBUS_WRITE_BLOCK);
    EXPECT_EQ(write.reg, c.writtenRegister);
    EXPECT_EQ(write.block, c.written);
  }
}

// An exception response ends the command at once, without a retry, with the code and its name.
TEST_F(SessionCommandsTest, ARefusalIsToldAtOnceWithItsCode) {
  const Bytes status = Pattern(10, 4);
  const struct {
    std::vector<std::string> args;
    std::vector<Reply> replies;
    std::string err;
    size_t requests;
  } cases[] = {
      {{"hold", "9"},
       {{kRead, {{10, ReadResponse(status)}}}, {WriteOf(10), {{10, WithCrc({1, 0x90, 3})}}}},
       "kvtctl: the monitor refused the request: exception 3 (illegal data value) (node 1 on "
       "sim)\n",
       2},
      {{"--node", "4", "status"},
       {{kRead, {{10, WithCrc({4, 0x83, 2})}}}},
       "kvtctl: the monitor refused the request: exception 2 (illegal data address) (node 4 on "
       "sim)\n",
       1},
      {{"release"},
       {{kRead, {{10, WithCrc({1, 0x83, 11})}}}},
       "kvtctl: the monitor refused the request: exception 11 (gateway target device failed to "
       "respond) (node 1 on sim)\n",
       1},
      {{"release"},
       {{kRead, {{10, WithCrc({1, 0x83, 9})}}}},
       "kvtctl: the monitor refused the request: exception 9 (node 1 on sim)\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandRun run = RunCommand(c.args, c.replies);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.requests.size(), c.requests);
    EXPECT_LT(run.tookMs, 200u) << "no wait for a time-out";
  }
}

// --timeout and --attempts set the gap and the attempts of every request.
TEST_F(SessionCommandsTest, TimeoutAndAttemptsLimitEveryRequest) {
  const struct {
    std::vector<std::string> args;
    size_t requests;
    uint64_t tookMs;  // at least
  } cases[] = {
      {{"release"}, 2, 2 * LINK_IDLE_LIMIT_MS + LINK_RETRY_PAUSE_MS},
      {{"--timeout", "300", "--attempts", "3", "release"}, 3, 3 * 300 + 2 * LINK_RETRY_PAUSE_MS},
      {{"release", "--attempts=1", "--timeout=50"}, 1, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandRun run = RunCommand(c.args, {});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "kvtctl: TIME OUT ERROR (node 1 on sim)\n");
    EXPECT_EQ(run.requests.size(), c.requests);
    EXPECT_GE(run.tookMs, c.tookMs);
    EXPECT_LE(run.tookMs, c.tookMs + 50);
  }
}

// A gateway that answers 250 ms late with scan's time-out of 200 ms: node 1's answer is not
// taken for node 2's; once the line has shown a late answer, the next node is asked only when
// the line has been quiet for the time-out.
TEST_F(SessionCommandsTest, ScanCreditsNoLateAnswerToTheNextNode) {
  const CommandRun run =
      RunCommand({"scan", "--nodes", "1-2"},
                 {{kRead, {{250, ReadResponse(Pattern(10, 1), 1)}}}, {kRead, {}}});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kvtctl: no node of 1-2 answered on sim\n");
  ASSERT_EQ(run.requests.size(), 2u) << "no system block asked of anyone";
  EXPECT_EQ(run.requests[0].node, 1);
  EXPECT_EQ(run.requests[1].node, 2);

  // Node 2's late answer comes while the line is let fall quiet; node 3 answers in time.
  const Bytes system = Pattern(54, 2);
  const CommandRun late =
      RunCommand({"scan", "--nodes", "1-3"},
                 {{kRead, {{250, ReadResponse(Pattern(10, 1), 1)}}},
                  {kRead, {{250, ReadResponse(Pattern(10, 2), 2)}}},
                  {kRead, {{10, ReadResponse(Pattern(10, 3), 3)}}},
                  {kRead, {{10, ReadResponse(system, 3)}}}});
  EXPECT_EQ(late.code, 0) << late.err;
  ASSERT_EQ(late.requests.size(), 4u);
  EXPECT_EQ(late.requests[2].node, 3);
  EXPECT_EQ(late.requests[3].node, 3);
  EXPECT_EQ(late.requests[3].reg, 16) << "the system block of node 3 alone";
  EXPECT_GE(late.requests[2].atMs, late.requests[1].atMs + 250 + 200);
  const size_t row = late.out.find('\n') + 1;
  EXPECT_EQ(late.out.substr(row, 2), "3 ") << late.out;
  EXPECT_EQ(late.out.find('\n', row) + 1, late.out.size()) << "one node listed: " << late.out;
}

// On a line that answers in time a silent node costs its time-out alone.
TEST_F(SessionCommandsTest, ScanAsksTheNextNodeAtOnceOnALineThatAnswersInTime) {
  const CommandRun run = RunCommand({"scan", "--nodes", "1-3"}, {});
  EXPECT_EQ(run.code, 3);
  ASSERT_EQ(run.requests.size(), 3u);
  for (size_t i = 1; i < run.requests.size(); ++i) {
    EXPECT_LE(run.requests[i].atMs, run.requests[i - 1].atMs + 200 + 10);
  }
}

// A node that answered the status read but not the system read is listed with its error.
TEST_F(SessionCommandsTest, ScanListsANodeWhoseSystemBlockWasNotRead) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    std::vector<std::string> args = {"scan", "--nodes", "3-3"};
    if (json) args.push_back("--json");
    const CommandRun run =
        RunCommand(args, {{kRead, {{10, ReadResponse(Pattern(10, 1), 3)}}}, {kRead, {}}});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, "kvtctl: TIME OUT ERROR (node 3 on sim)\n");
    if (json) {
      EXPECT_EQ(nlohmann::json::parse(run.out),
                nlohmann::json::parse(R"({"nodes": [{"nodeAddress": 3, "error": "TIME OUT ERROR"}]})"));
    } else {
      EXPECT_EQ(run.out,
                "NODE  LOCATION                               REVISION  ZONES\n"
                "3     system block not read: TIME OUT ERROR  -         -\n");
    }
  }
}

// watch's monitor: two zones at a site whose name needs quoting in CSV.
Bytes WatchSystem() {
  Bytes system(54, 0);
  system[8] = 1;
  system[25] = 2;
  std::memcpy(system.data() + 9, "SITE, NORTH", 11);
  return system;
}

Bytes WatchZones() {
  Bytes zones(ZONES_SIZE, 0);
  std::memcpy(zones.data(), "ZONE A", 6);
  std::memcpy(zones.data() + ZONE_PARAMS_SIZE, "ZONE B", 6);
  zones[13] = 1;  // zone A has flow
  zones[14] = GAS_NH3;
  return zones;
}

Reply Answered(const Bytes& block) { return {kRead, {{10, ReadResponse(block, 1)}}}; }
Reply Silent() { return {kRead, {}}; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

constexpr char kWatchHeader[] =
    "time,port,node,site,zone,location,gas,ppm,alarmState,flow,mode,state,faultWord,error";

// Four periods: a read, a silent status (its row the error), the system read again and the zones,
// another read; each period's first request a second after the one before, whatever the failure
// took, and no failure line on standard error.
TEST_F(SessionCommandsTest, WatchWritesEachPeriodsRowsAndAFailedReadAsARowOnTheClock) {
  const Bytes system = WatchSystem(), status(STATUS_BLOCK_SIZE, 0), zones = WatchZones();
  const CommandRun run =
      RunCommand({"watch", "--every", "1", "--count", "4"},
                 {Answered(system), Answered(status), Answered(zones), Silent(),
                  Answered(system), Answered(status), Answered(zones), Answered(status),
                  Answered(zones)});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 8u) << run.out;
  EXPECT_EQ(lines[0], kWatchHeader);
  const std::string zoneA = ",sim,1,\"SITE, NORTH\",1,ZONE A,NH3,0,NO ALARM,OK,SCANNING,";
  const std::string zoneB = ",sim,1,\"SITE, NORTH\",2,ZONE B,R11,0,NO ALARM,NO FLOW,SCANNING,";
  const char* const times[] = {"2003-11-28T09:05:08Z", "2003-11-28T09:05:09Z",
                               "2003-11-28T09:05:10Z", "2003-11-28T09:05:11Z"};
  for (int period : {0, 2, 3}) {
    const size_t first = period == 0 ? 1 : 2 * static_cast<size_t>(period);
    EXPECT_EQ(lines[first].rfind(times[period] + zoneA, 0), 0u) << lines[first];
    EXPECT_EQ(lines[first + 1].rfind(times[period] + zoneB, 0), 0u) << lines[first + 1];
    EXPECT_EQ(lines[first].substr(lines[first].size() - 3), ",0,") << "fault word 0, no error";
  }
  EXPECT_EQ(lines[3], std::string(times[1]) + ",sim,1,,,,,,,,,,,TIME OUT ERROR");
  // The periods' first requests: system, status (silent), system again, status.
  ASSERT_EQ(run.requests.size(), 9u);
  const size_t periodStarts[] = {0, 3, 4, 7};
  const uint16_t registers[] = {16, 17, 16, 17};
  for (size_t i = 0; i < 4; ++i) {
    const Request& r = run.requests[periodStarts[i]];
    EXPECT_EQ(r.reg, registers[i]) << i;
    EXPECT_EQ(r.atMs - run.requests[0].atMs, 1000 * i) << i;
  }
}

// A read that runs past the next period's end: that period is a MISSED row, the one after it is
// read at once, late, and the periods after keep to the clock.
TEST_F(SessionCommandsTest, WatchTellsAPeriodThatASlowReadRanInto) {
  const Bytes system = WatchSystem(), status(STATUS_BLOCK_SIZE, 0), zones = WatchZones();
  const CommandRun run = RunCommand(
      {"watch", "--every", "1", "--count", "4", "--timeout", "2500"},
      {Silent(), Answered(system), Answered(status), Answered(zones), Answered(status),
       Answered(zones)});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[1], "2003-11-28T09:05:08Z,sim,1,,,,,,,,,,,TIME OUT ERROR");
  EXPECT_EQ(lines[2],
            "2003-11-28T09:05:09Z,sim,1,,,,,,,,,,,MISSED: the read before ran into this period");
  EXPECT_EQ(lines[3].rfind("2003-11-28T09:05:10Z,sim,1,", 0), 0u) << lines[3];
  EXPECT_EQ(lines[5].rfind("2003-11-28T09:05:11Z,sim,1,", 0), 0u) << lines[5];
  ASSERT_EQ(run.requests.size(), 6u);
  const uint64_t late = run.requests[1].atMs - run.requests[0].atMs;
  EXPECT_GE(late, 2500u) << "right after the time-out";
  EXPECT_LT(late, 2600u);
  EXPECT_EQ(run.requests[4].atMs - run.requests[0].atMs, 3000u) << "back on the clock";
}

// A file that cannot be made is told before the monitor is asked anything.
TEST_F(SessionCommandsTest, WatchTellsAFileThatCannotBeWrittenBeforeTheFirstRead) {
  const CommandRun run =
      RunCommand({"watch", "--count", "1", "--csv", "/nonexistent-kvt-dir/%F.csv"}, {});
  EXPECT_EQ(run.code, 4);
  EXPECT_EQ(run.err.rfind("kvtctl: /nonexistent-kvt-dir/2003-11-28.csv: No such file or directory\n", 0),
            0u)
      << run.err;
  EXPECT_TRUE(run.requests.empty());
  EXPECT_EQ(run.out, "");
}

// A period as JSON Lines: one object a line, every member in each, null where a row has none;
// a failed read as the last period gives exit code 3.
TEST_F(SessionCommandsTest, WatchWritesJsonLines) {
  const Bytes system = WatchSystem(), status(STATUS_BLOCK_SIZE, 0), zones = WatchZones();
  const CommandRun run =
      RunCommand({"watch", "--every", "2", "--count", "2", "--jsonl", "-"},
                 {Answered(system), Answered(status), Answered(zones), Silent()});
  EXPECT_EQ(run.code, 3);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(nlohmann::json::parse(lines[1]), nlohmann::json::parse(R"({
    "time": "2003-11-28T09:05:08Z", "port": "sim", "node": 1, "site": "SITE, NORTH",
    "zone": 2, "location": "ZONE B", "gas": "R11", "ppm": 0, "alarmState": "NO ALARM",
    "alarmStateValue": 0, "flow": "NO FLOW", "mode": "SCANNING", "modeValue": 0,
    "state": ")" + std::string(MonitorStateText(0)) + R"(", "stateValue": 0, "faultWord": 0,
    "error": null})"));
  const nlohmann::json failed = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(failed["time"], "2003-11-28T09:05:10Z");
  EXPECT_EQ(failed["error"], "TIME OUT ERROR");
  EXPECT_TRUE(failed["zone"].is_null() && failed["ppm"].is_null() && failed["site"].is_null());
  EXPECT_EQ(failed.size(), nlohmann::json::parse(lines[1]).size());
  for (const std::string& line : lines) EXPECT_EQ(line.find(": "), std::string::npos) << line;
}

// kvtctl shows the words of the device commands' steps while each request runs, and its own for
// a trend read.
TEST(SessionProgressTest, TheWordsOfEachRequest) {
  for (DeviceCommand command : {COMMAND_ZONE_HOLD, COMMAND_RELEASE_HOLD, COMMAND_ENTER_SERVICE,
                                COMMAND_RELEASE_SERVICE, COMMAND_SET_CLOCK, COMMAND_ACK_ALARM}) {
    for (const DeviceCommandStep& step : DeviceCommandRecipeOf(command).steps) {
      EXPECT_STREQ(ProgressText(step.block), step.message);
    }
  }
  EXPECT_STREQ(ProgressText(OP_READ_TREND_LOG), "GETTING TREND DATA ......");
}

}  // namespace
