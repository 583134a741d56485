#include "pc/host/serial_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(BytesReadTest, TellsBytesNothingYetAndAGoneLine) {
  const struct {
    const char* name;
    ssize_t n;
    int error;
    size_t got;
    std::string gone;
  } cases[] = {
      {"bytes", 5, EIO, 5, ""},
      {"closed by the other end", 0, 0, 0, "closed"},
      {"would block", -1, EAGAIN, 0, ""},
      {"interrupted", -1, EINTR, 0, ""},
      {"an error", -1, EIO, 0, std::strerror(EIO)},
  };
  for (const auto& c : cases) {
    std::string gone;
    errno = c.error;
    EXPECT_EQ(pc::BytesRead(c.n, "closed", &gone), c.got) << c.name;
    EXPECT_EQ(gone, c.gone) << c.name;
  }
}

}  // namespace
