#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/setup_file_layout.h"
#include "sim/options.h"
#include "sim/setup_loader.h"
#include "sim_test_support.h"

namespace {

using simtest::Bytes;

TEST(SimOptions, EverySwitch) {
  sim::SimOptions o;
  std::string error;
  ASSERT_TRUE(sim::ParseSimOptions(
      {"--pty", "--node", "7", "--load=a.cfg", "--seed", "42", "--time-scale", "60", "--no-pacing",
       "--trace", "--silent", "--bad-crc", "--wrong-function", "--stop-after=3", "--exception",
       "--noise", "5", "--fail-rate", "12.5"},
      &o, &error))
      << error;
  EXPECT_TRUE(o.pty);
  EXPECT_EQ(o.node, 7);
  EXPECT_EQ(o.loadFile, "a.cfg");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.timeScale, 60.0);
  EXPECT_FALSE(o.pacing);
  EXPECT_TRUE(o.trace && o.silent && o.badCrc && o.wrongFunction && o.exception);
  EXPECT_EQ(o.stopAfter, 3);
  EXPECT_EQ(o.noise, 5);
  EXPECT_EQ(o.failRate, 12.5);

  sim::SimOptions d;
  ASSERT_TRUE(sim::ParseSimOptions({"--device", "/dev/ttyUSB0", "--help"}, &d, &error));
  EXPECT_EQ(d.device, "/dev/ttyUSB0");
  EXPECT_TRUE(d.help);
  EXPECT_EQ(d.node, 1);
  EXPECT_TRUE(d.pacing);
  EXPECT_EQ(d.failRate, 100.0);
}

TEST(SimOptions, BadSwitchesAreRefusedAndChangeNothing) {
  const std::vector<std::vector<std::string>> bad = {
      {"--node", "0"},
      {"--node", "248"},
      {"--node", "x"},
      {"--node"},
      {"--seed", "-1"},
      {"--time-scale", "0"},
      {"--time-scale", "nan"},
      {"--time-scale", "1e9"},
      {"--noise", "99999"},
      {"--stop-after", "-2"},
      {"--frobnicate"},
      {"--pty", "--device", "/dev/x"},
      {"--silent=1"},
      {"--load="},
      {"--silent", "--fail-rate", "101"},
      {"--silent", "--fail-rate", "-1"},
      {"--silent", "--fail-rate", "x"},
      {"--fail-rate", "5"},  // no fault to give
      {"pty"},
      {"--nodes", ""},
      {"--nodes", "0-3"},
      {"--nodes", "1-248"},
      {"--nodes", "5-3"},
      {"--nodes", "1,1"},
      {"--nodes", "1-3,2"},
      {"--nodes", "1,"},
      {"--nodes", ",1"},
      {"--nodes", "1-"},
      {"--nodes", "-3"},
      {"--nodes", "a-b"},
      {"--nodes", "1 2"},
      {"--silent-nodes", "2"},  // not on the line
      {"--nodes", "1-4", "--silent-nodes", "5"},
      {"--nodes", "1-4", "--silent-nodes", "1-5"},
      {"--nodes", "1-4", "--node", "6", "--silent-nodes", "2"},
      {"--tcp", ""},
      {"--tcp", "x"},
      {"--tcp", "65536"},
      {"--tcp", "localhost:"},
      {"--tcp", ":4001"},
      {"--tcp", "4001", "--pty"},
      {"--device", "/dev/x", "--tcp", "4001"},
  };
  for (const auto& args : bad) {
    sim::SimOptions o;
    o.node = 3;
    std::string error;
    EXPECT_FALSE(sim::ParseSimOptions(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(o.node, 3);
  }
}

TEST(SimOptions, TheNodesOfTheLine) {
  const struct {
    std::vector<std::string> args;
    std::vector<int> nodes, silent;
  } cases[] = {
      {{}, {1}, {}},
      {{"--node", "9"}, {9}, {}},
      {{"--nodes", "1-8"}, {1, 2, 3, 4, 5, 6, 7, 8}, {}},
      {{"--nodes", "1,3,5"}, {1, 3, 5}, {}},
      {{"--nodes=7,1-3,247"}, {7, 1, 2, 3, 247}, {}},
      {{"--nodes", "4-4"}, {4}, {}},
      {{"--nodes", "1-8", "--silent-nodes", "3,7"}, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 7}},
      {{"--silent-nodes", "2-3", "--nodes", "1-3"}, {1, 2, 3}, {2, 3}},
      {{"--node", "5", "--silent-nodes", "5"}, {5}, {5}},
      // The last of --node and --nodes holds.
      {{"--nodes", "1-8", "--node", "9"}, {9}, {}},
      {{"--node", "9", "--nodes", "2,4"}, {2, 4}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    sim::SimOptions o;
    std::string error;
    ASSERT_TRUE(sim::ParseSimOptions(c.args, &o, &error)) << error;
    EXPECT_EQ(sim::LineNodes(o), c.nodes);
    EXPECT_EQ(o.node, c.nodes.front());
    EXPECT_EQ(o.silentNodes, c.silent);
  }
}

TEST(SimOptions, TheTcpPort) {
  for (const std::string address : {"4001", "0", "127.0.0.1:4001", "localhost:0", "[::1]:4001"}) {
    sim::SimOptions o;
    std::string error;
    ASSERT_TRUE(sim::ParseSimOptions({"--tcp", address, "--nodes", "1-8"}, &o, &error)) << error;
    EXPECT_EQ(o.tcp, address);
    EXPECT_FALSE(o.pty);
  }
}

TEST(SimOptions, OptionTextSplitsAtBlanks) {
  EXPECT_EQ(sim::SplitOptionText("  --silent\t--noise 3\n"),
            (std::vector<std::string>{"--silent", "--noise", "3"}));
  EXPECT_TRUE(sim::SplitOptionText("").empty());
  EXPECT_NE(std::string(sim::SimUsage()).find("--stop-after N"), std::string::npos);
}

// A setup file image whose block k is filled with the byte 0x10 + k.
Bytes SetupImage() {
  Bytes file(SETUP_FILE_SIZE);
  for (const SetupFileEntry& e : SETUP_FILE_LAYOUT) {
    std::memset(file.data() + e.offset, 0x10 + e.block, e.length);
  }
  return file;
}

// Which blocks of memory hold the file's bytes.
std::vector<bool> BlocksFromFile(const sim::MonitorMemory& m) {
  const uint8_t* blocks[SETUP_BLOCK_COUNT] = {
      m.system.bytes,  reinterpret_cast<const uint8_t*>(m.zones),
      m.cal.bytes,     m.faultLog.bytes,
      m.sensors.bytes, m.status.bytes};
  std::vector<bool> from(SETUP_BLOCK_COUNT);
  for (const SetupFileEntry& e : SETUP_FILE_LAYOUT) {
    from[e.block] = true;
    for (size_t i = 0; i < e.length; ++i) {
      if (blocks[e.block][i] != 0x10 + e.block) from[e.block] = false;
    }
  }
  return from;
}

TEST(SetupLoader, ShortFilesReplaceOnlyTheBlocksTheyHoldInFull) {
  const Bytes file = SetupImage();
  const struct {
    size_t size;
    int blocks;
  } cases[] = {{0, 0},    {53, 0},   {54, 1},   {1301, 1}, {1302, 2},
               {1400, 2}, {1869, 5}, {1870, 6}, {1870, 6}};
  for (const auto& c : cases) {
    auto monitor = simtest::MakeMonitor();
    EXPECT_EQ(sim::ApplySetupBytes(monitor->Memory(), file.data(), c.size), c.blocks) << c.size;
    const std::vector<bool> from = BlocksFromFile(monitor->Memory());
    for (int b = 0; b < SETUP_BLOCK_COUNT; ++b) EXPECT_EQ(from[b], b < c.blocks) << c.size;
  }
}

TEST(SetupLoader, LoadSwitchStartsFromTheFileWithTheNodeOfTheSwitch) {
  char path[] = "/tmp/kvt-sim-load-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  Bytes file = SetupImage();
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(fd);

  sim::SimOptions options = simtest::Quick();
  options.loadFile = path;
  options.node = 5;
  std::string error;
  auto monitor = sim::Monitor::Create(options, 0, {}, &error);
  ASSERT_TRUE(monitor) << error;
  // The node comes from the switch, the alarm count from the loaded zones (all 16 in alarm).
  sim::MonitorMemory& m = monitor->Memory();
  EXPECT_EQ(m.system.nodeAddress(), 5);
  EXPECT_EQ(m.status.alarms(), 16);
  m.system.setNodeAddress(0x10);
  m.status.setAlarms(0x15);
  for (bool fromFile : BlocksFromFile(m)) EXPECT_TRUE(fromFile);
  // It answers as node 5, from the loaded blocks.
  const Bytes response =
      simtest::Exchange(*monitor, simtest::Read(BLOCK_MAP[OP_READ_CAL_TABLE], 0, 5), 0);
  ASSERT_EQ(response.size(), CAL_TABLE_SIZE + 5);
  EXPECT_EQ(response[3], 0x12);
  std::remove(path);

  options.loadFile = "/nonexistent/setup.cfg";
  EXPECT_FALSE(sim::Monitor::Create(options, 0, {}, &error));
  EXPECT_NE(error.find("/nonexistent/setup.cfg"), std::string::npos);
}

TEST(SetupLoader, OnlyAWholeSetupFileIsTaken) {
  char dir[] = "/tmp/kvt-sim-notsetup-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string base = dir;
  const auto make = [&](const std::string& name, size_t size) {
    const std::string path = base + "/" + name;
    Bytes bytes = SetupImage();
    bytes.resize(size, 0xEE);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  };
  const std::string fifo = base + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {make("text.cfg", 12), "12 bytes; a setup file has 1870"},
      {make("empty.cfg", 0), "0 bytes; a setup file has 1870"},
      {make("short.cfg", SETUP_FILE_SIZE - 1), "1869 bytes; a setup file has 1870"},
      {make("long.cfg", SETUP_FILE_SIZE + 100), "1970 bytes; a setup file has 1870"},
      {base, "Is a directory"},
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    sim::MonitorMemory memory{};
    std::string error;
    EXPECT_FALSE(sim::LoadSetupFile(memory, c.path, &error)) << c.path;
    EXPECT_EQ(error, c.path + ": " + c.reason);
    for (bool fromFile : BlocksFromFile(memory)) EXPECT_FALSE(fromFile) << c.path;
  }
  sim::MonitorMemory memory{};
  std::string error;
  EXPECT_TRUE(sim::LoadSetupFile(memory, make("whole.cfg", SETUP_FILE_SIZE), &error)) << error;
  for (bool fromFile : BlocksFromFile(memory)) EXPECT_TRUE(fromFile);
  std::system(("rm -rf '" + base + "'").c_str());
}

}  // namespace
