// libFuzzer target: the telnet decoder of the TCP backend and the RFC 2217 client's answers.
#include "fuzz/harness/fuzz_target.h"
#include "fuzz/harness/telnet_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AbortOnProblem("fuzz_telnet_decoder", fuzz::RunTelnetDecoderInput(data, size));
  return 0;
}
