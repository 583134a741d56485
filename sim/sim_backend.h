// The simulated monitor inside the program's own process: a serial backend of the virtual PC
// (KVT_COM1=sim) on the machine's clock, virtual in tests. Request bytes go to the monitor with
// the time the UART sent them; response bytes come back when their paced wire time has come.
// The monitor's wall clock follows the virtual PC's date and time. Its switches come from the
// environment variable KVT_SIM_OPTIONS (the switches of kvt-sim but --pty, --device and --help).
#pragma once

#include <memory>
#include <string>

#include "pc/serial_backend.h"
#include "sim/options.h"

namespace sim {

class Monitor;

// A new in-process monitor, or null when KVT_SIM_OPTIONS cannot be used (SimBackendError()
// then tells why) or its setup file cannot be read. The program installs it with
// pc::SetSimBackendFactory(sim::MakeSimBackend).
std::unique_ptr<pc::SerialBackend> MakeSimBackend();

// The switches of KVT_SIM_OPTIONS; false with the reason when they are not understood or the
// setup file of --load cannot be read. The program calls it before it takes the terminal, to
// report a mistake on standard error.
bool ReadSimBackendOptions(SimOptions* options, std::string* error);

// Why the last MakeSimBackend gave null; empty after one that succeeded.
const std::string& SimBackendError();

// The monitor of the in-process backend made last (the first of its line), while that backend
// exists (for tests and diagnostics); null otherwise.
Monitor* LastSimMonitor();

}  // namespace sim
