// libFuzzer target: the link's response receiver (Transact) against arbitrary line bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/response_receiver.h"
#include "link/block_transfers.h"
#include "pc/headless.h"
#include "pc/machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::MachineOptions options;
  options.headless = true;
  options.virtualClock = true;
  std::string error;
  if (!pc::StartMachine(options, &error) || !pc::AttachScriptedSerialPeer(0) || OpenLink(0) != 0) {
    std::fprintf(stderr, "fuzz_response_receiver: no machine: %s\n", error.c_str());
    std::abort();
  }
  // The receiver waits tens of seconds of virtual time per input, and no key ever comes.
  pc::headless::SetStarvationLimit(UINT64_MAX);
  // libFuzzer ends with exit(): the machine goes before the static objects it uses.
  std::atexit(pc::StopMachine);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_response_receiver", fuzz::RunReceiverInput(data, size));
  return 0;
}
