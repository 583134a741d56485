#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "files/session_log.h"
#include "link/block_transfers.h"
#include "link/frame_trace.h"
#include "pc/serial_backend.h"
#include "sim/options.h"
#include "sim/sim_backend.h"

namespace {

bool PortIsSim(const char* variable) {
  const char* value = std::getenv(variable);
  return value && std::strcmp(value, "sim") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The simulated monitor is linked into the program; the virtual PC only knows the factory.
  pc::SetSimBackendFactory(sim::MakeSimBackend);
  if (PortIsSim("KVT_COM1") || PortIsSim("KVT_COM2")) {
    sim::SimOptions options;
    std::string error;
    if (!sim::ReadSimBackendOptions(&options, &error)) {
      std::fprintf(stderr, "kvt: %s\n", error.c_str());
      return 2;
    }
  }
  // KVT_TRACE=FILE: every frame and transaction appended to FILE, for support.
  if (const char* trace = std::getenv("KVT_TRACE"); trace && *trace) {
    std::string error;
    if (!KvtLink().trace.Start(trace, &error)) {
      std::fprintf(stderr, "kvt: KVT_TRACE: %s\n", error.c_str());
      return 2;
    }
  }
  // The session log (KVT_SESSION_LOG, else the user's state directory); a line it cannot write
  // is told in the trace alone.
  StartSessionLog();
  SetSessionLogFailureHook([](const std::string& reason) { KvtLink().trace.Line(reason); });
  return RunProgram(argc, argv);
}
