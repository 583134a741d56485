#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pc;

TEST(Cp437TextTest, HostTextsBothWays) {
  const struct {
    const char* what;
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"ASCII", "SITE_01.cfg", "SITE_01.cfg"},
      {"accented letters", "caf\x82 \x90t\x82", "caf\xC3\xA9 \xC3\x89t\xC3\xA9"},
      {"three-byte characters", "\xC9\xCD\xBB \xE3",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xCF\x80"},
      {"control bytes stay ASCII", std::string("a\x01\x1F\x7F", 4),
       std::string("a\x01\x1F\x7F", 4)},
      {"no-break space", "\xFF", "\xC2\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8) << c.what;
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.what;
  }
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(every)), every) << "every byte comes back";
}

TEST(Cp437TextTest, GlyphsOfControlBytesAsTheScreenShowsThem) {
  EXPECT_EQ(Cp437GlyphsToUtf8(std::string("a\0\x01\x1B\x7F\x82", 6)),
            "a \xE2\x98\xBA\xE2\x86\x90\xE2\x8C\x82\xC3\xA9");
}

TEST(Cp437TextTest, WhatTheCodePageLacksShowsAsQuestionMarks) {
  const struct {
    const char* what;
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"characters the code page lacks", "\xE6\x97\xA5\xE6\x9C\xAC.cfg", "??.cfg"},
      {"euro sign", "5\xE2\x82\xAC", "5?"},
      {"four-byte character", "a\xF0\x9F\x98\x80z", "a?z"},
      {"decomposed accent", "cafe\xCC\x81", "cafe?"},
      {"a C1 control", "\xC2\x85", "?"},
      {"a smiley is not the control byte it stands for", "\xE2\x98\xBA", "?"},
      {"middle dot", "\xC2\xB7", "\xFA"},
      {"Latin-1 byte", "caf\xE9.cfg", "caf?.cfg"},
      {"lone continuation byte", "a\x80z", "a?z"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"overlong three bytes", "\xE0\x80\xAF", "???"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"cut off at the end", "\xE2\x95", "??"},
      {"cut off before ASCII", "\xE2\x95x", "??x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.what;
}

}  // namespace
