#include "model/one_line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneLineText, ControlCharactersAreEscapedAndTheRestStays) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"site.cfg", "site.cfg"},
      {"a\nb", "a\\nb"},
      {"a\tb\r", "a\\tb\\r"},
      {"x\033[2Jy", "x\\x1b[2Jy"},
      {std::string("z\0z", 3), "z\\x00z"},
      {"del\x7F", "del\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"łódź/€", "łódź/€"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\xc2\\x9b2J"},               // U+009B, a C1 control
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},  // U+00A0 is no control
      {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"long \xC0\xAF", "long \\xc0\\xaf"},  // an overlong "/"
      {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OneLineText(c.text), c.shown) << c.shown;
    EXPECT_EQ(OneLineText(c.text).find('\n'), std::string::npos);
  }
}

}  // namespace
