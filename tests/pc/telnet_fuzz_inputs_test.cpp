// Replays the fuzz inputs of the telnet decoder through the fuzz target's own harness, without
// libFuzzer.
#include <gtest/gtest.h>

#include "fuzz/harness/fuzz_files.h"
#include "fuzz/harness/telnet_decoder.h"

namespace {

TEST(TelnetDecoderFuzzInputs, SeedsAndRegressions) {
  ASSERT_FALSE(fuzz::ReadFuzzFiles("corpus", "fuzz_telnet_decoder").empty())
      << "no seed corpus under " << fuzz::FuzzSourceDir();
  for (const auto& kind : {"corpus", "regressions"}) {
    for (const fuzz::FuzzFile& file : fuzz::ReadFuzzFiles(kind, "fuzz_telnet_decoder")) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(fuzz::RunTelnetDecoderInput(file.bytes.data(), file.bytes.size()), "");
    }
  }
}

// A subnegotiation with a doubled 0xFF, a doubled 0xFF in the data and a command cut off at the
// end pass the checks at every chunk size, and decode as they should.
TEST(TelnetDecoderFuzzInputs, TheChecksHoldForEveryChunkSize) {
  const std::vector<uint8_t> stream = {0xFF, 0xFA, 0x2C, 0x6A, 0xFF, 0xFF, 0xFF, 0xF0,
                                       0x01, 0xFF, 0xFF, 0xFF, 0xFD, 0x2C, 0xFF};
  for (uint8_t chunk = 0; chunk <= 16; ++chunk) {
    std::vector<uint8_t> input = {chunk};
    input.insert(input.end(), stream.begin(), stream.end());
    EXPECT_EQ(fuzz::RunTelnetDecoderInput(input.data(), input.size()), "") << int{chunk};
  }
  const fuzz::TelnetDecoded decoded = fuzz::DecodeTelnet(stream.data(), stream.size(), 1);
  EXPECT_EQ(decoded.data, (std::vector<uint8_t>{0x01, 0xFF}));
  ASSERT_EQ(decoded.commands.size(), 2u);
  EXPECT_EQ(decoded.commands[0].parameters, (std::vector<uint8_t>{0x6A, 0xFF}));
}

}  // namespace
