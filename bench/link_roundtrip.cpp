// Round trip of the link's block reads over a pseudo-terminal: the program's Transact (driver,
// UART, tty backend, safe points on the host clock) against a block slave of the monitor's
// dialect, compared with libmodbus reading the same number of bytes from a libmodbus slave as
// standard holding registers (at most 125 registers, 250 bytes, per request). Unpaced, the pty
// moves bytes at memory speed and the numbers are the software's own cost; paced, the slave
// writes its response at 19200 baud and each read is compared with its wire time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/libmodbus_peer_support.h"
#include "link/link_result.h"
#include "link/modbus_transaction.h"
#include "link/serial_driver.h"
#include "pc/machine.h"

#ifdef KVT_HAVE_LIBMODBUS
#include <modbus.h>
#endif

namespace {

struct ReadBlock {
  uint16_t reg;
  int length;
};
ReadBlock BlockOfLength(int64_t length) {
  switch (length) {
    case 54:
      return {16, 54};  // system parameters
    case 302:
      return {25, 302};  // fault log
    default:
      return {63, 1502};  // trend log of zone 15
  }
}

// The program on the host clock with COM1 on the pty's slave side, opened as the link opens it.
class LinkOnPty {
 public:
  explicit LinkOnPty(const link_peer::Pty& pty) {
    setenv("KVT_COM1", pty.slave.c_str(), 1);
    pc::MachineOptions options;
    options.headless = true;
    std::string error;
    ok_ = pc::StartMachine(options, &error);
    SerialSetBuffer(0, 1600, 1550, 100);
    SerialSetFlowControl(0, SERIAL_FLOW_NONE);
    uint16_t status = 0;
    SerialOpen(0, 19200, 0, 1, 8, status);
    ok_ = ok_ && status == SERIAL_OK;
  }
  ~LinkOnPty() {
    SerialClose(0);
    gSerialPorts[0] = SerialPortDefaults(0);
    pc::StopMachine();
    unsetenv("KVT_COM1");
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

void RunLinkReads(benchmark::State& state, bool paced) {
  const ReadBlock block = BlockOfLength(state.range(0));
  link_peer::Pty pty;
  link_peer::BlockSlave slave(pty.master, 1, paced);
  slave.SetBlock(block.reg, std::vector<uint8_t>(static_cast<size_t>(block.length), 0x5A));
  LinkOnPty link(pty);
  if (!link.ok()) {
    state.SkipWithError("the link could not be opened on the pty");
    return;
  }
  std::vector<uint8_t> data(static_cast<size_t>(block.length));
  for (auto _ : state) {
    if (Transact(0, 1, 3, block.reg, data.data(), block.length) != LINK_OK) {
      state.SkipWithError("the read failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * block.length);
  // Request and response on a 19200-baud line.
  const double wireMs = link_peer::WireTimeUs(8 + static_cast<size_t>(block.length) + 5) / 1000.0;
  state.counters["wire_ms"] = wireMs;
}

void BM_LinkRead(benchmark::State& state) { RunLinkReads(state, false); }
void BM_LinkReadPaced(benchmark::State& state) { RunLinkReads(state, true); }

BENCHMARK(BM_LinkRead)->Arg(54)->Arg(302)->Arg(1502)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinkReadPaced)
    ->Arg(54)
    ->Arg(302)
    ->Arg(1502)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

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

 private:
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_LibmodbusRead(benchmark::State& state) {
  const int length = BlockOfLength(state.range(0)).length;
  const int registers = (length + 1) / 2;
  link_peer::Pty pty;
  LibmodbusSlave slave(pty.master);
  modbus_t* ctx = modbus_new_rtu(pty.slave.c_str(), 19200, 'N', 8, 1);
  modbus_set_slave(ctx, 1);
  if (modbus_connect(ctx) != 0) {
    state.SkipWithError("libmodbus could not open the pty");
    modbus_free(ctx);
    return;
  }
  std::vector<uint16_t> data(static_cast<size_t>(registers));
  int requests = 0;
  for (auto _ : state) {
    requests = 0;
    for (int at = 0; at < registers; at += MODBUS_MAX_READ_REGISTERS) {
      const int n = std::min(MODBUS_MAX_READ_REGISTERS, registers - at);
      if (modbus_read_registers(ctx, at, n, data.data() + at) != n) {
        state.SkipWithError(modbus_strerror(errno));
        break;
      }
      ++requests;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
  state.counters["requests"] = requests;
  modbus_close(ctx);
  modbus_free(ctx);
}

BENCHMARK(BM_LibmodbusRead)
    ->Arg(54)
    ->Arg(302)
    ->Arg(1502)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif  // KVT_HAVE_LIBMODBUS

}  // namespace

BENCHMARK_MAIN();
