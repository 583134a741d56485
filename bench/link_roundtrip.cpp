// The link's transfers on a pseudo-terminal, on the host clock, through the program's own code
// (block operations, Transact, the serial driver, the UART and its tty backend, the safe points):
//   - paced: every block operation against kvt-sim --pty, which answers after its turnaround at
//     the wire time of 19200 baud. The pty hands kvt-sim the request at once, so what crosses the
//     wire after the request has left is the turnaround and the response (the echo of a write);
//     a transfer may take 3 ms more than that;
//   - unpaced: the round trip of a block read against a block slave on the pty's master, compared
//     with libmodbus reading as many bytes as holding registers from a libmodbus slave on a pty of
//     its own; the pty moves bytes at memory speed, so this is the software's own cost. One
//     request against one request of as many response bytes (54, and 250, the most libmodbus reads
//     in one); the longer blocks take libmodbus several requests, a difference of the protocols
//     that the table shows without a goal.
// Prints Google Benchmark's table, then one RESULT line per row of the performance table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/link_on_port.h"
#include "link/block_transfers.h"
#include "link/libmodbus_peer_support.h"
#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "model/block_map.h"
#include "model/device_image.h"
#include "pc/machine.h"
#include "sim/modbus_slave.h"

#ifdef KVT_HAVE_LIBMODBUS
#include <modbus.h>
#endif

namespace {

// What a transfer may take beyond the wire time of its frames.
constexpr double kPacedSlackMs = 3.0;
// kvt-sim's memory after start-up, at most.
constexpr long kMemoryLimitKb = 8 * 1024;

// ---- paced: the block operations against kvt-sim

struct BlockCase {
  const char* name;
  BlockOperation operation;
  LinkResult (*run)();
};
LinkResult ReadFirstTrendLog() { return ReadTrendLog(0); }
const BlockCase kBlockCases[] = {
    {"ReadSystemParams", OP_READ_SYSTEM_PARAMS, ReadSystemParams},
    {"ReadStatus", OP_READ_STATUS, ReadStatus},
    {"ReadZones", OP_READ_ZONES, ReadZones},
    {"ReadCalTable", OP_READ_CAL_TABLE, ReadCalTable},
    {"ReadSensorData", OP_READ_SENSOR_DATA, ReadSensorData},
    {"ReadFaultLog", OP_READ_FAULT_LOG, ReadFaultLog},
    {"ReadAlarmLog", OP_READ_ALARM_LOG, ReadAlarmLog},
    {"ReadTrendLog", OP_READ_TREND_LOG, ReadFirstTrendLog},
    {"WriteSystemParams", OP_WRITE_SYSTEM_PARAMS, WriteSystemParams},
};

// The response's bytes: a read's block with its header and CRC, or the 8-byte echo of a write.
size_t ResponseBytes(BlockOperation operation) {
  const BlockMapEntry& e = BLOCK_MAP[operation];
  return static_cast<size_t>(e.function == MODBUS_READ_BLOCK ? ModbusReadResponseSize(e.length)
                                                            : MODBUS_WRITE_RESPONSE_SIZE);
}

// The response's time on a 19200-baud line, 10 bits a byte.
double ResponseWireMs(BlockOperation operation) {
  return static_cast<double>(link_peer::WireTimeUs(ResponseBytes(operation))) / 1000.0;
}

// kvt-sim's turnaround: the pause between a request's end and its response's first byte.
constexpr double kTurnaroundMs = static_cast<double>(sim::TURNAROUND_US) / 1000.0;

std::string gSimPty;  // the pty of the kvt-sim that main started

void BM_PacedTransfer(benchmark::State& state, const BlockCase* c) {
  bench::LinkOnPort link(gSimPty);
  // One read first: the monitor's own system parameters (its node), and the line warmed up.
  if (!link.ok() || ReadSystemParams() != LINK_OK) {
    state.SkipWithError("kvt-sim did not answer on its pty");
    return;
  }
  double maxMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const LinkResult result = c->run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    maxMs = std::max(maxMs, took.count());
    if (result != LINK_OK) {
      state.SkipWithError("the transfer failed");
      return;
    }
  }
  state.counters["bytes"] = BLOCK_MAP[c->operation].length;
  state.counters["response_ms"] = ResponseWireMs(c->operation);
  state.counters["max_ms"] = maxMs;
}

// ---- unpaced: ours against a block slave, libmodbus against a libmodbus slave

#ifdef KVT_HAVE_LIBMODBUS

// A libmodbus slave serving holding registers on the pty's master side, in a thread of its own.
class LibmodbusSlave {
 public:
  explicit LibmodbusSlave(int fd) {
    ctx_ = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
    modbus_set_socket(ctx_, fd);
    modbus_set_slave(ctx_, 1);
    modbus_set_indication_timeout(ctx_, 0, 50000);
    mapping_ = modbus_mapping_new(0, 0, 1024, 0);
    thread_ = std::thread([this] {
      uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
      while (!stop_) {
        const int n = modbus_receive(ctx_, query);
        if (n > 0) modbus_reply(ctx_, query, n, mapping_);
      }
    });
  }
  ~LibmodbusSlave() {
    stop_ = true;
    thread_.join();
    modbus_mapping_free(mapping_);
    modbus_free(ctx_);  // the descriptor belongs to the pty
  }
  LibmodbusSlave(const LibmodbusSlave&) = delete;
  LibmodbusSlave& operator=(const LibmodbusSlave&) = delete;

 private:
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// libmodbus reading length bytes as holding registers, as many requests as it needs.
class LibmodbusReader {
 public:
  explicit LibmodbusReader(int length) : registers_((length + 1) / 2), slave_(pty_.master) {
    ctx_ = modbus_new_rtu(pty_.slave.c_str(), 19200, 'N', 8, 1);
    modbus_set_slave(ctx_, 1);
    ok_ = modbus_connect(ctx_) == 0;
    data_.resize(static_cast<size_t>(registers_));
  }
  ~LibmodbusReader() {
    if (ok_) modbus_close(ctx_);
    modbus_free(ctx_);
  }
  LibmodbusReader(const LibmodbusReader&) = delete;
  LibmodbusReader& operator=(const LibmodbusReader&) = delete;

  bool ok() const { return ok_; }
  // The requests made, or 0 when one failed.
  int Read() {
    int requests = 0;
    for (int at = 0; at < registers_; at += MODBUS_MAX_READ_REGISTERS) {
      const int n = std::min(MODBUS_MAX_READ_REGISTERS, registers_ - at);
      if (modbus_read_registers(ctx_, at, n, data_.data() + at) != n) return 0;
      ++requests;
    }
    return requests;
  }

 private:
  int registers_;
  link_peer::Pty pty_;
  LibmodbusSlave slave_;
  modbus_t* ctx_ = nullptr;
  bool ok_ = false;
  std::vector<uint16_t> data_;
};

#endif  // KVT_HAVE_LIBMODBUS

// One round trip of ours and one of libmodbus in turn, each timed: both meet the same load of the
// machine, and the medians compare them.
void BM_UnpacedSideBySide(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  const uint16_t reg = 16;
  link_peer::Pty pty;
  link_peer::BlockSlave slave(pty.master, 1, false);
  slave.SetBlock(reg, std::vector<uint8_t>(static_cast<size_t>(length), 0x5A));
  bench::LinkOnPort link(pty.slave);
  if (!link.ok()) {
    state.SkipWithError("the link could not be opened on the pty");
    return;
  }
#ifdef KVT_HAVE_LIBMODBUS
  LibmodbusReader theirs(length);
  if (!theirs.ok()) {
    state.SkipWithError("libmodbus could not open the pty");
    return;
  }
#endif
  std::vector<uint8_t> data(static_cast<size_t>(length));
  std::vector<double> oursUs, theirsUs;
  int requests = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (Transact(KvtLink(), 1, MODBUS_READ_BLOCK, reg, data.data(), length) != LINK_OK) {
      state.SkipWithError("the read failed");
      return;
    }
    oursUs.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
#ifdef KVT_HAVE_LIBMODBUS
    start = std::chrono::steady_clock::now();
    requests = theirs.Read();
    if (requests == 0) {
      state.SkipWithError(modbus_strerror(errno));
      return;
    }
    theirsUs.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
#endif
  }
  state.counters["ours_us"] = bench::Median(oursUs);
  if (!theirsUs.empty()) {
    state.counters["libmodbus_us"] = bench::Median(theirsUs);
    state.counters["libmodbus_requests"] = requests;
  }
}

// Reads that libmodbus makes in one request (it reads at most 125 registers, 250 bytes, in one),
// and longer ones that it makes in several.
const int kUnpacedLengths[] = {54, 250, 302, 1502};
constexpr int kLibmodbusMostBytes = 250;
// Round trips of each side for each length.
constexpr int kUnpacedRoundTrips = 3000;

// ---- the results

struct Result {
  double realMs = -1;
  std::map<std::string, double> counters;
};

// Shows the usual console table and keeps each run's real time (ms) and counters by name;
// repeated runs are kept by their median.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Result r;
      r.realMs = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1);
      for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
      results[run.run_name.function_name + "/" + run.run_name.args] = r;
    }
  }
  std::map<std::string, Result> results;
};

void PrintRows(const CollectingReporter& reporter) {
  const auto find = [&](const std::string& name) -> const Result* {
    const auto it = reporter.results.find(name);
    return it == reporter.results.end() ? nullptr : &it->second;
  };
  for (const BlockCase& c : kBlockCases) {
    const std::string what = bench::Format("%s, %d bytes (paced, kvt-sim --pty)", c.name,
                                           static_cast<int>(BLOCK_MAP[c.operation].length));
    const double response = ResponseWireMs(c.operation);
    const double goal = response + kTurnaroundMs + kPacedSlackMs;
    const std::string goalText =
        bench::Format("< %.1f ms (%s %zu B %.1f + turnaround %.1f + %.0f)", goal,
                      BLOCK_MAP[c.operation].function == MODBUS_READ_BLOCK ? "response" : "echo",
                      ResponseBytes(c.operation), response, kTurnaroundMs, kPacedSlackMs);
    const Result* r = find(std::string("paced/") + c.name + "/");
    if (!r) {
      bench::Row("link", what, "failed", goalText, false);
      continue;
    }
    const double maxMs = r->counters.at("max_ms");
    bench::Row("link", what, bench::Format("%.1f ms (max %.1f)", r->realMs, maxMs), goalText,
               maxMs < goal);
  }
  for (const int length : kUnpacedLengths) {
    const bool oneRequest = length <= kLibmodbusMostBytes;
    const std::string what = bench::Format("round trip, %d-byte read (unpaced pty, medians of %d)",
                                           length, kUnpacedRoundTrips);
    const Result* r = find("unpaced/" + std::to_string(length));
    const bool both = r && r->counters.count("libmodbus_us");
    if (!both) {
      const std::string failed = r ? "libmodbus missing" : "failed";
      if (oneRequest) {
        bench::Row("link", what, failed, "ratio <= 1.00", false);
      } else {
        bench::InfoRow("link", what, failed);
      }
      continue;
    }
    const double ours = r->counters.at("ours_us"), theirs = r->counters.at("libmodbus_us");
    const int requests = static_cast<int>(r->counters.at("libmodbus_requests"));
    const double ratio = ours / theirs;
    if (oneRequest) {
      bench::Row("link", what,
                 bench::Format("ours %.1f us, libmodbus %.1f us (1 req. each): ratio %.2f", ours,
                               theirs, ratio),
                 "ratio <= 1.00", requests == 1 && ratio <= 1.0);
    } else {
      bench::InfoRow("link", what + ", a protocol difference",
                     bench::Format("ours %.1f us (1 req.), libmodbus %.1f us (%d req. of at most "
                                   "%d bytes)",
                                   ours, theirs, requests, kLibmodbusMostBytes));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);

  // The simulated monitor, paced; its memory once it serves.
  bench::Child sim({KVT_SIM_BINARY, "--pty"});
  gSimPty = sim.FirstLine(5000);
  if (gSimPty.empty()) {
    std::fprintf(stderr, "kvt-sim --pty did not start\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long simRss = bench::StatusKb(sim.Pid(), "VmRSS");
  const long simHwm = bench::StatusKb(sim.Pid(), "VmHWM");

  for (const BlockCase& c : kBlockCases) {
    benchmark::RegisterBenchmark((std::string("paced/") + c.name).c_str(), BM_PacedTransfer, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
  }
  for (const int length : kUnpacedLengths) {
    benchmark::RegisterBenchmark("unpaced", BM_UnpacedSideBySide)
        ->Arg(length)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Iterations(kUnpacedRoundTrips);
  }

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  PrintRows(reporter);
  bench::MemoryRows("kvt-sim --pty", simRss, simHwm, kMemoryLimitKb);
  return 0;
}
