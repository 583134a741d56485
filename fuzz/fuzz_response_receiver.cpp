// libFuzzer target: the link's response receiver (Transact) against arbitrary line bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/response_receiver.h"
#include "link/block_transfers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartFuzzMachine("fuzz_response_receiver");
  if (!pc::AttachScriptedSerialPeer(0) || OpenLink(0) != 0) {
    std::fprintf(stderr, "fuzz_response_receiver: the link does not open\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_response_receiver", fuzz::RunReceiverInput(data, size));
  return 0;
}
