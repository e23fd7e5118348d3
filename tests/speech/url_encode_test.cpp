#include <gtest/gtest.h>

#include <string>

#include "speech/pronunciation.h"

namespace vd {
namespace {

struct EncodeCase {
  const char* input;  // GBK
  const char* expected;
};

TEST(UrlEncode, WorkedCases) {
  const EncodeCase cases[] = {
      {"", ""},
      {"ice cream", "ice+cream"},
      {"don't", "don't"},
      {"(x)*y_z-1.0", "(x)*y_z-1.0"},
      {"1+1=2", "1%2B1%3D2"},
      {"50%", "50%25"},
      {"a/b?c=d&e", "a%2Fb%3Fc%3Dd%26e"},
      {"a~b!", "a%7Eb%21"},
      {"\xCB\xA5\xCD\xCB", "%E8%A1%B0%E9%80%80"},  // 衰退: its UTF-8 bytes, upper-case hex
      {"caf\xA8\xA6", "caf%C3%A9"},                // café, é as a GBK character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(url_encode(c.input), c.expected);
  }
}

// Every ASCII byte: exactly the listed ones pass, the space becomes "+", and
// all others (tilde and exclamation mark included) are escaped.
TEST(UrlEncode, PassThroughSetIsExact) {
  const std::string pass = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._'()*";
  for (int b = 1; b < 0x80; ++b) {
    const std::string in(1, static_cast<char>(b));
    SCOPED_TRACE(b);
    std::string expected;
    if (pass.find(static_cast<char>(b)) != std::string::npos) {
      expected = in;
    } else if (b == ' ') {
      expected = "+";
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", b);
      expected = buf;
    }
    EXPECT_EQ(url_encode(in), expected);
  }
}

TEST(UrlEncode, WorstCaseFillsTheWholeBuffer) {
  // All bytes escaped: 3 output characters per UTF-8 byte, nothing lost.
  std::string word;
  for (int i = 0; i < 200; ++i) word += "\xCB\xA5";  // 衰, three UTF-8 bytes each
  const Text out = url_encode(word);
  ASSERT_EQ(out.size(), 200u * 9u);
  for (std::size_t i = 0; i < out.size(); i += 9) ASSERT_EQ(out.substr(i, 9), "%E8%A1%B0") << i;
}

TEST(GbkToUtf8, ConvertsAndKeepsEmptyEmpty) {
  EXPECT_EQ(gbk_to_utf8(""), "");
  EXPECT_EQ(gbk_to_utf8("\xCB\xA5\xCD\xCB"), "\xE8\xA1\xB0\xE9\x80\x80");
  EXPECT_EQ(gbk_to_utf8("word"), "word");
}

}  // namespace
}  // namespace vd
