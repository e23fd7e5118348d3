#include "text/text.h"

#include <gtest/gtest.h>

#include "text/gbk_table.h"

#include <limits>

namespace vd {
namespace {

// A few meanings of the built-in list, as UTF-8 and as their GBK bytes.
struct RoundTrip {
  const char* utf8;
  const char* gbk;
};

TEST(GbkConversionTest, MeaningsRoundTripThroughUtf16AndUtf8) {
  const RoundTrip cases[] = {
      {"衰退", "\xCB\xA5\xCD\xCB"},
      {"装置，电子设备", "\xD7\xB0\xD6\xC3\xA3\xAC\xB5\xE7\xD7\xD3\xC9\xE8\xB1\xB8"},
      {"一月（大写）", "\xD2\xBB\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9"},
      {"到...里; 成, 为; 进入到; 转入",
       "\xB5\xBD...\xC0\xEF; \xB3\xC9, \xCE\xAA; \xBD\xF8\xC8\xEB\xB5\xBD; \xD7\xAA\xC8\xEB"},
      {"(列)表", "(\xC1\xD0)\xB1\xED"},
      {"€", "\x80"},  // CP936 maps 0x80 to the euro sign, as Windows does
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(gbk::from_utf8(c.utf8), c.gbk);
    EXPECT_EQ(gbk::to_utf8(c.gbk), c.utf8);
    EXPECT_EQ(gbk::from_utf16(gbk::to_utf16(c.gbk)), c.gbk);
  }
}

TEST(GbkConversionTest, InvalidInputBecomesReplacementCharacters) {
  // A lone lead byte at the end, a lead byte before an invalid trail, and 0xFF.
  EXPECT_EQ(gbk::to_utf16("a\x81"), u"a\uFFFD");
  EXPECT_EQ(gbk::to_utf16("\xFF"
                          "b"),
            u"\uFFFDb");
  std::u16string mixed = gbk::to_utf16("\xCB\xA5\x81\x20z");
  EXPECT_EQ(mixed.substr(0, 1), u"\u8870");
  EXPECT_EQ(mixed.back(), u'z');
  EXPECT_NE(mixed.find(u'\uFFFD'), std::u16string::npos);
}

TEST(GbkConversionTest, CharactersWithoutAGbkFormBecomeQuestionMarks) {
  EXPECT_EQ(gbk::from_utf8("a\xF0\x9F\x98\x80"
                           "b"),
            "a?b");                                       // an emoji: one "?" for the pair
  EXPECT_EQ(gbk::from_utf16(u"x\xD800y"), "x?y");         // a lone surrogate
  EXPECT_EQ(gbk::from_utf8("\xE0\xB8\x81"), "?");         // Thai ko kai
  EXPECT_EQ(gbk::utf8_to_utf16("\xC3\x28"), u"\uFFFD(");  // invalid UTF-8
}

// The table agrees with the conversions: a code is a character exactly when
// it converts to one unit that is not U+FFFD, and the unit is that one.
TEST(GbkTableTest, HoldsTheUnitOfEveryCodeThatIsACharacter) {
  struct Code {
    const char* bytes;
    char16_t unit;  // 0: no character
  };
  const Code cases[] = {
      {"\xD6\xD0", u'\u4E2D'},  // 中
      {"\x81\x40", u'\u4E02'},  // the first code of the table
      {"\x81\x41", u'\u4E04'},  // its trail byte is "A"
      {"\xA1\xA1", u'\u3000'},  // the ideographic space
      {"\xFE\x4F", u'\uFA29'},  // the last lead byte
      {"\xA1\x40", 0},          // user-defined
      {"\xA9\x58", 0},          // a hole
      {"\x81\x7F", 0},          // 0x7F is no trail byte
      {"\x80", u'\u20AC'},      // the euro sign
      {"\xFF", 0},
  };
  const gbk::Table& table = gbk::table();
  for (const Code& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string_view bytes = c.bytes;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const char16_t unit = bytes.size() == 1 ? table.single[lead - 0x80]
                                            : gbk::pair_unit(table, lead, static_cast<unsigned char>(bytes[1]));
    EXPECT_EQ(unit, c.unit);
    const std::u16string converted = gbk::to_utf16(bytes);
    EXPECT_EQ(converted.size() == 1 && converted[0] != u'\uFFFD', unit != 0);
    if (unit) {
      EXPECT_EQ(converted[0], unit);
    }
  }
  EXPECT_EQ(&gbk::table(), &table);  // built once
}

struct IntCase {
  const char* text;
  int32_t value;
};

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, ReadsTheLeadingDecimalNumber) { EXPECT_EQ(text_to_int(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Counters, TextToIntTest,
                         ::testing::Values(IntCase{"7", 7}, IntCase{"2.9", 2}, IntCase{"\"7\"", 0}, IntCase{"", 0},
                                           IntCase{"   -12x", -12}, IntCase{"+5", 5}, IntCase{"- 5", 0},
                                           IntCase{"1e+21", 1}, IntCase{"null", 0},
                                           IntCase{"\xA3\xB1\xA3\xB2"
                                                   "3",
                                                   123},  // full-width １２ then 3
                                           IntCase{"2147483647", 2147483647},
                                           IntCase{"2147483648", std::numeric_limits<int32_t>::max()},
                                           IntCase{"-2147483648", std::numeric_limits<int32_t>::min()},
                                           IntCase{"-99999999999999999999", std::numeric_limits<int32_t>::min()},
                                           IntCase{"99999999999999999999999", std::numeric_limits<int32_t>::max()}));

TEST(TruncToInt32Test, TruncatesTowardZeroAndSaturates) {
  EXPECT_EQ(trunc_to_int32(2.9), 2);
  EXPECT_EQ(trunc_to_int32(-2.9), -2);
  EXPECT_EQ(trunc_to_int32(7.0 / -3.0), -2);
  EXPECT_EQ(trunc_to_int32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(trunc_to_int32(-1e300), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(trunc_to_int32(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(trunc_to_int32(2147483647.5), std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace vd
