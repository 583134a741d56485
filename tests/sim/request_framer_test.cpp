/*
 * Checks how the request framer cuts a stream of bytes into requests. Bytes go in through Push
 * with their arrival time, Idle tells the framer how late it is, and Pop hands out events, either
 * a frame or bytes that were given up. The tests cover split input, garbage before a request, the
 * silence that ends a partial one and the limit on held bytes.
 */
#include <gtest/gtest.h>

#include "sim/modbus_slave.h"
#include "sim/random.h"
#include "sim_test_support.h"

namespace {

using sim::FramerEvent;
using sim::RequestFramer;
using simtest::Bytes;

// Order is kept within each list, but not between frames and dropped bytes.
struct Seen {
  std::vector<Bytes> frames;
  std::vector<Bytes> dropped;
};

// Empties the framer's events, so a second call returns only what came up since the first.
Seen Collect(RequestFramer& framer) {
  Seen seen;
  FramerEvent e;
  while (framer.Pop(&e)) (e.isFrame ? seen.frames : seen.dropped).push_back(e.bytes);
  return seen;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Bytes kRead = simtest::ReadRequest(1, REGISTER_STATUS, STATUS_BLOCK_SIZE);
const uint8_t kStatusBody[STATUS_BLOCK_SIZE] = {1, 0, 0, 4, 0, 0, 0, 0, 0, 0};
// Seven header bytes, ten of data and two of CRC: 19 bytes.
const Bytes kWrite = simtest::WriteRequest(1, REGISTER_ZONE_HOLD, kStatusBody, 10);

TEST(RequestFramer, FramesArriveWholeOrInPieces) {
  const Bytes stream = Concat({kRead, kWrite, kRead});
  // The stream is 8 + 19 + 8 = 35 bytes. Pieces of 7 miss the borders at 8 and 27, so one piece
  // can end a request and begin the next.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
    RequestFramer framer;
    for (size_t i = 0; i < stream.size(); i += chunk) {
      framer.Push(stream.data() + i, std::min(chunk, stream.size() - i), 10 + i);
    }
    const Seen seen = Collect(framer);
    ASSERT_EQ(seen.frames.size(), 3u) << "chunk " << chunk;
    EXPECT_EQ(seen.frames[0], kRead);
    EXPECT_EQ(seen.frames[1], kWrite);
    EXPECT_EQ(seen.frames[2], kRead);
    EXPECT_TRUE(seen.dropped.empty());
    EXPECT_EQ(framer.PendingBytes(), 0u);
  }
}

TEST(RequestFramer, ResynchronisesOnGarbage) {
  Bytes badCrc = kRead;
  // A read is eight bytes long, so index 7 is the high byte of its CRC.
  badCrc[7] ^= 1;
  Bytes longHeader = {0x01, 0x10, 0x00, 0x12, 0x04, 0xE0};  // a write of 1248 bytes begun
  Bytes hugeHeader = {0x01, 0x10, 0x00, 0x12, 0xFF, 0xFF};  // a length no block has
  const struct {
    const char* name;
    Bytes garbage;
  } cases[] = {
      {"bytes where no request starts", {0xFF, 0x00, 0x01, 0x07}},
      {"a read with a wrong CRC", badCrc},
      {"the start of a long write", longHeader},
      {"a write header past every block", hugeHeader},
      {"a lone function code", {0x03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestFramer framer;
    const Bytes stream = Concat({c.garbage, kRead});
    // All bytes carry the same time, so no silence helps: the read must be found from the bytes
    // alone.
    for (size_t i = 0; i < stream.size(); ++i) framer.Push(&stream[i], 1, 5);
    const Seen seen = Collect(framer);
    ASSERT_EQ(seen.frames.size(), 1u);
    EXPECT_EQ(seen.frames[0], kRead);
    EXPECT_EQ(framer.PendingBytes(), 0u);
  }
}

TEST(RequestFramer, SilenceEndsAPartialRequest) {
  RequestFramer framer;
  framer.Push(kWrite.data(), 9, 100);  // a write cut short
  // The gap is inclusive: one millisecond short of it the nine bytes are kept, at exactly
  // FRAME_GAP_MS they are dropped.
  framer.Idle(100 + sim::FRAME_GAP_MS - 1);
  EXPECT_EQ(framer.PendingBytes(), 9u);
  framer.Idle(100 + sim::FRAME_GAP_MS);
  EXPECT_EQ(framer.PendingBytes(), 0u);
  Seen seen = Collect(framer);
  ASSERT_EQ(seen.dropped.size(), 1u);
  EXPECT_EQ(seen.dropped[0], Bytes(kWrite.begin(), kWrite.begin() + 9));

  // The rest of the cut write, after the gap, is not glued to its start.
  framer.Push(kWrite.data() + 9, kWrite.size() - 9, 1000);
  framer.Push(kRead.data(), kRead.size(), 1000);
  seen = Collect(framer);
  ASSERT_EQ(seen.frames.size(), 1u);
  EXPECT_EQ(seen.frames[0], kRead);
}

TEST(RequestFramer, ShortGapsInsideARequestAreKept) {
  RequestFramer framer;
  for (size_t i = 0; i < kWrite.size(); ++i) framer.Push(&kWrite[i], 1, 50 + 5 * i);
  const Seen seen = Collect(framer);
  ASSERT_EQ(seen.frames.size(), 1u);
  EXPECT_EQ(seen.frames[0], kWrite);
}

TEST(RequestFramer, RandomBytesNeverOverfillItAndFramesBehindThemAreFound) {
  sim::Random random(7);
  RequestFramer framer;
  uint64_t now = 0;
  int found = 0;
  for (int round = 0; round < 50; ++round) {
    const int garbage = random.Between(0, 2000);
    for (int i = 0; i < garbage; ++i) {
      // Biased towards function codes 3 and 16 so that many candidates start.
      uint8_t b = static_cast<uint8_t>(random.Next());
      if (random.Chance(0.2)) b = random.Chance(0.5) ? 3 : 16;
      framer.Push(&b, 1, now);
      ASSERT_LE(framer.PendingBytes(), MODBUS_MAX_REQUEST_SIZE);
    }
    // The silence clears a candidate the garbage left open, which could otherwise take in the read
    // that follows.
    now += sim::FRAME_GAP_MS;
    framer.Idle(now);
    framer.Push(kRead.data(), kRead.size(), now);
    const Seen seen = Collect(framer);
    // Comparing with kRead keeps out a frame that random bytes happen to form.
    for (const Bytes& f : seen.frames) found += f == kRead;
    now += 1;
  }
  EXPECT_EQ(found, 50);
}

}  // namespace
