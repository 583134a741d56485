// The order of reads on one line: one at a time in arrival order, a site's probes sharing its
// read, the quiet gap before each read, reads given up when their probes' time ran out.
#include "ctl/serve/line_queue.h"

#include <gtest/gtest.h>

namespace {

using Kind = LineStep::Kind;

TEST(LineQueue, ReadsOneAtATimeInTheOrderTheProbesCame) {
  LineQueue line;
  bool shared = true;
  const uint64_t a = line.Join("a", 0, 0, 0, 10000, &shared);
  EXPECT_FALSE(shared);
  const uint64_t b = line.Join("b", 0, 0, 1, 10000, &shared);
  const uint64_t c = line.Join("c", 0, 0, 2, 10000, &shared);
  EXPECT_EQ(line.Waiting(), 3u);
  LineStep step = line.Next(2);
  ASSERT_EQ(step.kind, Kind::START);
  EXPECT_EQ(step.id, a);
  EXPECT_EQ(line.Start(2).site, "a");
  // While a reads, nothing else starts.
  EXPECT_EQ(line.Next(3).kind, Kind::IDLE);
  line.Finish(300);
  step = line.Next(300);
  ASSERT_EQ(step.kind, Kind::START);
  EXPECT_EQ(step.id, b);
  line.Start(300);
  line.Finish(600);
  step = line.Next(600);
  EXPECT_EQ(step.id, c);
  line.Start(600);
  line.Finish(900);
  EXPECT_EQ(line.Next(900).kind, Kind::IDLE);
  EXPECT_FALSE(line.Running());
}

TEST(LineQueue, ProbesOfASiteShareItsWaitingOrRunningRead) {
  LineQueue line;
  bool shared = false;
  const uint64_t first = line.Join("a", 0, 0, 0, 5000, &shared);
  EXPECT_FALSE(shared);
  // A second replica's probe while the read waits: the same read, with the later deadline.
  EXPECT_EQ(line.Join("a", 0, 0, 10, 9000, &shared), first);
  EXPECT_TRUE(shared);
  EXPECT_EQ(line.Waiting(), 1u);
  ASSERT_EQ(line.Next(10).kind, Kind::START);
  EXPECT_EQ(line.Start(10).deadlineMs, 9000u);
  // And while it runs.
  EXPECT_EQ(line.Join("a", 0, 0, 20, 9000, &shared), first);
  EXPECT_TRUE(shared);
  EXPECT_EQ(line.Waiting(), 0u);
  line.Finish(400);
  // After it ended, a probe gets a read of its own.
  const uint64_t next = line.Join("a", 0, 0, 500, 9000, &shared);
  EXPECT_FALSE(shared);
  EXPECT_NE(next, first);
}

TEST(LineQueue, TheLineIsLeftQuietForTheSitesPauseAfterTheLastRead) {
  LineQueue line;
  bool shared = false;
  line.Join("a", 250, 0, 0, 10000, &shared);
  // The first read of the line waits for nothing.
  ASSERT_EQ(line.Next(0).kind, Kind::START);
  line.Start(0);
  line.Join("b", 400, 0, 10, 10000, &shared);
  line.Finish(1000);
  LineStep step = line.Next(1100);
  ASSERT_EQ(step.kind, Kind::WAIT);
  EXPECT_EQ(step.atMs, 1400u);  // b's own pause, from the end of a's read
  EXPECT_EQ(line.Next(1399).kind, Kind::WAIT);
  EXPECT_EQ(line.Next(1400).kind, Kind::START);
}

TEST(LineQueue, AReadWithTooLittleTimeLeftIsTakenOffBeforeItStarts) {
  LineQueue line;
  bool shared = false;
  line.Join("a", 0, 0, 0, 10000, &shared);
  line.Start(0);
  const uint64_t tight = line.Join("tight", 100, 350, 10, 1500, &shared);
  line.Join("roomy", 100, 350, 10, 3000, &shared);
  line.Finish(1000);
  // The pause ends at 1100; the read's 350 ms would end at 1450, within 1500.
  EXPECT_EQ(line.Next(1100).kind, Kind::START);
  EXPECT_EQ(line.Next(1100).id, tight);
  // At 1151 it would end past its deadline: it is not started.
  LineStep step = line.Next(1151);
  ASSERT_EQ(step.kind, Kind::EXPIRE);
  EXPECT_EQ(step.id, tight);
  EXPECT_EQ(line.Next(1151).kind, Kind::START);
}

TEST(LineQueue, AReadWhoseProbesGaveUpIsTakenOffBeforeItStarts) {
  LineQueue line;
  bool shared = false;
  line.Join("slow", 0, 0, 0, 10000, &shared);
  line.Start(0);
  const uint64_t late = line.Join("late", 0, 0, 100, 2000, &shared);
  const uint64_t gap = line.Join("gap", 500, 0, 100, 9700, &shared);
  line.Join("fine", 0, 0, 100, 20000, &shared);
  line.Finish(9500);
  LineStep step = line.Next(9500);
  ASSERT_EQ(step.kind, Kind::EXPIRE);
  EXPECT_EQ(step.id, late);
  // Its pause would end after its deadline: no time for the read.
  step = line.Next(9500);
  ASSERT_EQ(step.kind, Kind::EXPIRE);
  EXPECT_EQ(step.id, gap);
  step = line.Next(9500);
  EXPECT_EQ(step.kind, Kind::START);
  EXPECT_EQ(line.Start(9500).site, "fine");
}

}  // namespace
