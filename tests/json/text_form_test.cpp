// Reading texts (load) and the serialized form (to_text).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "json/gbk_codec.h"
#include "json/value.h"
#include "json/writer.h"
#include "test_util.h"

namespace vd {
namespace {

using test::G;

struct LoadCase {
  Text text;
  bool as_literal;
  bool result;
  Text serialized;
};

TEST(JsonLoad, TextsAndTheirValues) {
  const LoadCase cases[] = {
      // The document's own form.
      {R"({"b":1,"a":[true,null,"x"]})", false, true, R"({"b":1,"a":[true,null,"x"]})"},
      {"", false, false, ""},  // eval of nothing: undefined
      {"", true, false, "null"},
      {"{", false, false, "null"},
      {"null", false, false, "null"},
      {"0", false, true, "0"},
      {" \t\r\n[ 1 , 2 ]\n", false, true, "[1,2]"},
      // A text that is one string is evaluated once more, unless literal.
      {R"("")", false, false, ""},
      {R"("")", true, true, R"("")"},
      {R"("5")", false, true, "5"},
      {R"("5")", true, true, R"("5")"},
      {R"("[1,'a']")", false, true, R"([1,"a"])"},
      {R"("'x'")", false, true, R"("x")"},
      {R"("\"x\"")", false, true, R"("x")"},
      {R"("abc")", false, false, "null"},        // names nothing
      {R"("{}")", false, false, ""},             // an empty block
      {R"("{\"a\":1}")", false, false, "null"},  // a block, not an object
      {R"(" 7; ")", false, true, "7"},
      {"'x'", true, true, R"("x")"},
      {"'x'", false, false, "null"},
      // Script string escapes.
      {R"("\p\'\v\0\x41\u4E2d\101\8\/")", true, true, R"("p'\u000b\u0000A)" + G("中") + R"(A8/")"},
      {"\"a\\\nb\\\r\nc\"", true, true, R"("abc")"},  // line continuations
      {"\"tab\there\"", true, true, R"("tab\there")"},
      {R"('say "hi"')", true, true, R"("say \"hi\"")"},
      {G("\"中\\文\""), true, true, G("\"中文\"")},
      // Script literal syntax beyond JSON.
      {"[1,,2]", false, true, "[1,null,2]"},
      {"[1,]", false, true, "[1]"},
      {"[,]", false, true, "[null]"},
      {"{a:1,'b':2,3:4,$_c:5,}", false, true, R"({"a":1,"b":2,"3":4,"$_c":5})"},
      {R"({"a":1,"b":2,"a":3})", false, true, R"({"a":3,"b":2})"},
      {"[0x1F,017,019,.5,5.,-0,- 5,1e400,-1E+2]", false, true, "[31,15,19,0.5,5,0,-5,null,-100]"},
      {"5;", true, true, "5"},
      {G("\xE3\x80\x80[1]"), false, true, "[1]"},                        // ideographic space
      {G("{名字:1,$a_1:2}"), false, true, G(R"({"名字":1,"$a_1":2})")},  // unquoted names of letters
      {G("{a，:1}"), false, false, "null"},                              // ... not of punctuation
      // Comments stand where white space may stand.
      {"/*c*/1", false, true, "1"},
      {"[1,/*x*/2]", false, true, "[1,2]"},
      {"{a/*:*/:1//,\n}", false, true, R"({"a":1})"},
      {"- /*x*/ 5", false, true, "-5"},
      {"[1,// x\n2]", true, true, "[1,2]"},
      {"// x\r5", false, true, "5"},
      {"5 /**/ ;", true, true, "5"},
      {R"("/*x*/")", true, true, R"("/*x*/")"},  // inside a string it is text
      {"/*x*/", false, false, ""},               // eval of nothing
      {"/*x*/", true, false, "null"},
      {"[1,/*x", false, false, "null"},  // never closed
      {"1 /* x", true, false, "null"},
      // A line comment at the very end hides the ")" of eval(...) ...
      {"1 // x", false, false, "null"},
      {"// x", false, false, "null"},
      {"1 // x\n", false, true, "1"},
      {"// x\n", false, false, ""},
      // ... but not in a literal, nor in the content that eval reads again.
      {"1 // x", true, true, "1"},
      {R"("1 // x")", false, true, "1"},
      {R"("/*x*/[1]")", false, true, "[1]"},
      {R"("// x")", false, false, ""},
      {R"("/* x")", false, false, "null"},
      // Global names whose reading runs nothing.
      {"NaN", false, true, "null"},
      {"Infinity", false, true, "null"},
      {"-Infinity", false, true, "null"},
      {"[1,undefined]", false, true, "[1,null]"},
      {"{a:undefined,b:NaN}", false, true, R"({"b":null})"},
      {"undefined", false, false, ""},
      {"undefined", true, false, ""},
      {R"("undefined")", false, false, ""},
      {R"("NaN")", false, true, "null"},
      {"NaNa", false, false, "null"},
      {"nan", false, false, "null"},
      // Anything that would run code, or is not a literal, fails.
      {"5;", false, false, "null"},
      {"alert(1)", false, false, "null"},
      {"1+1", false, false, "null"},
      {"1 2", false, false, "null"},
      {"1/2", false, false, "null"},
      {"[1]x", false, false, "null"},
      {R"({"a" 1})", false, false, "null"},
      {R"({"a":})", false, false, "null"},
      {R"("abc)", false, false, "null"},
      {"\"a\nb\"", false, false, "null"},
      {R"("\xZZ")", false, false, "null"},
      {R"("\u12")", false, false, "null"},
      {"tru", false, false, "null"},
      {"truex", false, false, "null"},
      {"3in", false, false, "null"},
      {"0x", false, false, "null"},
      {"1e", false, false, "null"},
      {"-", false, false, "null"},
      {"{,}", false, false, "null"},
      {"[1", false, false, "null"},
      {std::string("[1\0]", 4), false, false, "null"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: " << c.text << (c.as_literal ? " (literal)" : ""));
    JsonDocument doc;
    EXPECT_EQ(doc.load(c.text, c.as_literal), c.result);
    EXPECT_EQ(doc.to_text(), c.serialized);
  }
}

TEST(JsonLoad, NestingIsBounded) {
  JsonDocument doc;
  for (char open : {'[', '{'}) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += open == '[' ? "[" : "{\"a\":";
    EXPECT_FALSE(doc.load(deep));
    EXPECT_EQ(doc.to_text(), "null");
  }
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(doc.load(nested(512)));
  EXPECT_EQ(doc.to_text(), nested(512));
  ScriptError err;
  EXPECT_FALSE(doc.load(nested(513), false, &err));
  EXPECT_EQ(err.number, 28);
}

TEST(JsonLoad, ReportsWhereItFailed) {
  JsonDocument doc;
  ScriptError err;
  EXPECT_FALSE(doc.load("{\"a\":1,\n \"b\":?}", false, &err));
  EXPECT_EQ(err.number, 1002);
  EXPECT_EQ(err.line, 2);
  EXPECT_EQ(err.column, 5);  // counted from 0
  EXPECT_EQ(err.text, " \"b\":?}");
  EXPECT_FALSE(err.description.empty());
  EXPECT_TRUE(doc.load("[]", false, &err));
  EXPECT_EQ(err.number, 0);
  EXPECT_EQ(err.text, "");
}

TEST(JsonWrite, StringEscapes) {
  // Loaded through \u escapes, written with the fixed escape set; characters
  // with no exact GBK form come out as \u escapes so the text stays pure GBK.
  const std::pair<const char*, std::string> cases[] = {
      {R"("\"\\\b\t\n\f\r")", R"("\"\\\b\t\n\f\r")"},
      {R"("\u0001\u001F\u007f\u0080\u009f\u00AD")", R"("\u0001\u001f\u007f\u0080\u009f\u00ad")"},
      {R"("\u0600\u0604\u070f\u17b4\u17b5")", R"("\u0600\u0604\u070f\u17b4\u17b5")"},
      {R"("\u200c\u200f\u2028\u202f\u2060\u206f\ufeff\ufff0\uffff")",
       R"("\u200c\u200f\u2028\u202f\u2060\u206f\ufeff\ufff0\uffff")"},
      {R"("\u00e9\u4e2d\u3000/'<")", "\"" + G("é中\xE3\x80\x80") + "/'<\""},
      {R"("\ud83d\ude00 \ud800 \u2400 \u00a0 \ufffd")", R"("\ud83d\ude00 \ud800 \u2400 \u00a0 \ufffd")"},
      {R"("\u20ac")", "\"\x80\""},  // the euro sign is one byte in GBK
  };
  for (auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    JsonDocument doc;
    ASSERT_TRUE(doc.load(text, true));
    EXPECT_EQ(doc.to_text(), expected);
    JsonDocument back;  // and it reads back as the same string
    ASSERT_TRUE(back.load(doc.to_text(), true));
    EXPECT_EQ(back.to_text(), expected);
  }
}

TEST(JsonWrite, CharactersWithoutGbkForm) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"e":"a\ud83d\ude00b","z":"\u05d0"})"));
  Text text = doc.to_text();
  EXPECT_EQ(text, R"({"e":"a\ud83d\ude00b","z":"\u05d0"})");
  EXPECT_EQ(doc.get_text("e", true), R"("a\ud83d\ude00b")");
  EXPECT_EQ(doc.get_item_text(0, "[\"e\"]", true), "");
  EXPECT_EQ(doc.get_text("e"), "a?b");  // plain text shows "?"
  EXPECT_EQ(doc.get_text("z"), "?");
  JsonDocument part = doc.get_document("");
  EXPECT_EQ(part.to_text(), text);
  EXPECT_EQ(part.get_text("e"), "a?b");
  ASSERT_TRUE(doc.set_value("p", G("中")));
  EXPECT_EQ(doc.get_text("p", true), G("\"中\""));

  // Array items, through the item readers.
  ASSERT_TRUE(doc.load(R"({"m":["\ud83d\ude00",{"e":"a\ud83d\ude00"}]})"));
  EXPECT_EQ(doc.get_item_text(0, "m", true), R"("\ud83d\ude00")");
  EXPECT_EQ(doc.get_item_text(0, "m"), "?");
  EXPECT_EQ(doc.get_item_text(1, "m", true), R"({"e":"a\ud83d\ude00"})");
  EXPECT_EQ(doc.get_item_document(1, "m").to_text(), R"({"e":"a\ud83d\ude00"})");
  EXPECT_EQ(doc.get_document("m").get_item_text(0, "", true), R"("\ud83d\ude00")");
}

TEST(JsonWrite, NumbersInTheScriptsForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"5", "5"},
      {"-123", "-123"},
      {"1.5", "1.5"},
      {"0.1", "0.1"},
      {"100", "100"},
      {"1e20", "100000000000000000000"},
      {"1e21", "1e+21"},
      {"123456789012345680000", "123456789012345680000"},
      {"1152921504606846976", "1152921504606847000"},
      {"9007199254740993", "9007199254740992"},
      {"0.000001", "0.000001"},
      {"1e-7", "1e-7"},
      {"1.5e-7", "1.5e-7"},
      {"-2.5e+300", "-2.5e+300"},
      {"5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"4.35", "4.35"},
      {"0.1e1", "1"},
      {"1e-400", "0"},
      {"1e400", "null"},
  };
  for (auto& [text, expected] : cases) {
    JsonDocument doc;
    ASSERT_TRUE(doc.load(std::string("[") + text + "]")) << text;
    EXPECT_EQ(doc.to_text(), std::string("[") + expected + "]") << text;
  }
  JsonDocument doc;
  ASSERT_TRUE(doc.load("[1e400,-1e400,[1,[2,null]],{},NaN,-Infinity]"));
  EXPECT_EQ(doc.get_text(""), "Infinity,-Infinity,1,2,,[object Object],NaN,-Infinity");
  EXPECT_EQ(doc.get_text("[0]"), "Infinity");
}

// Significant digits of a number as written: no sign, point, exponent, nor
// leading or trailing zeros.
std::string significant_digits(const std::string& number) {
  std::string digits;
  for (char c : number.substr(0, number.find('e')))
    if (c >= '0' && c <= '9') digits += c;
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// The fewest significant digits, correctly rounded, that read back as d.
std::string shortest_digits(double d) {
  char buf[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return significant_digits(buf);
}

TEST(JsonWrite, NumbersAreShortestAndReadBack) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int> exponent(-330, 310);
  for (int i = 0; i < 6000; ++i) {
    double d;
    switch (i % 3) {
      case 0: {  // any bit pattern: every magnitude, subnormals included
        uint64_t bits = rng();
        std::memcpy(&d, &bits, sizeof d);
        break;
      }
      case 1:  // few digits at any scale
        d = static_cast<double>(rng() % 100000) * std::pow(10.0, exponent(rng));
        break;
      default:  // ordinary decimals and large whole numbers
        d = static_cast<double>(static_cast<int64_t>(rng() >> (rng() % 64))) /
            std::pow(10.0, static_cast<int>(rng() % 8));
        break;
    }
    if (!std::isfinite(d) || d == 0) continue;
    char exact[40];
    std::snprintf(exact, sizeof exact, "%.17g", d);
    SCOPED_TRACE(exact);
    JsonDocument doc;
    ASSERT_TRUE(doc.load(std::string("[") + exact + "]"));
    const Text text = doc.to_text();
    const std::string written = text.substr(1, text.size() - 2);
    JsonDocument back;
    ASSERT_TRUE(back.load(written, true));
    EXPECT_EQ(back.get_number(""), d) << written;
    EXPECT_EQ(significant_digits(written), shortest_digits(d)) << written;
  }
}

TEST(JsonWrite, UndefinedIsLeftOutOrNull) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"a":1,"b":[1,2,3]})"));
  ASSERT_TRUE(doc.set_parsed("a", ""));
  ASSERT_TRUE(doc.set_parsed("b[0]", ""));
  ASSERT_TRUE(doc.remove("b[1]"));
  EXPECT_EQ(doc.to_text(), R"({"b":[null,null,3]})");
  std::vector<Text> names;
  EXPECT_EQ(doc.member_names(names, ""), 2);  // the undefined member still has its name
  ASSERT_TRUE(doc.set_parsed("", ""));
  EXPECT_EQ(doc.to_text(), "");
}

// The size found without writing is the length of the text written, whatever
// the text holds: escapes, GBK characters and characters without a GBK form,
// numbers, holes and undefined members.
TEST(JsonWrite, SizeIsTheLengthOfTheText) {
  const Text texts[] = {
      "[]",
      "{}",
      "0",
      R"("")",
      R"({"a":[1,,3,-1.5e-7,1e400,NaN],"b":{},"c":[],"d":{"e":[[],{}]},"t":true,"f":false,"n":null})",
      R"(["\"\\\b\t\n\f\r\u0001\u007f", "\u00e9\u4e2d\u20ac\ud83d\ude00\u05d0\uffff", "plain ascii text"])",
      G(R"({"名字":"中文的释义，很长很长很长很长","\u05d0":"x"})"),
      R"({"Vocabulary_database":[{"Name":"a","Meaning":"b","Occurrences":12,"last_time":-3}]})",
  };
  for (const Text& text : texts) {
    SCOPED_TRACE(text);
    JsonDocument doc;
    ASSERT_TRUE(doc.load(text, text[0] == '"'));  // a string read as itself
    EXPECT_EQ(json::json_size(doc.engine->root), doc.to_text().size());
  }
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"a":1,"b":2})"));
  ASSERT_TRUE(doc.set_parsed("a", ""));  // an undefined member is left out
  EXPECT_EQ(json::json_size(doc.engine->root), doc.to_text().size());
  ASSERT_TRUE(doc.set_parsed("", ""));
  EXPECT_EQ(json::json_size(doc.engine->root), 0u);
}

// The fast GBK tables decode and encode as the text layer does.
TEST(GbkCodec, AgreesWithTheTextLayer) {
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0; trail <= 0xFF; ++trail) {
      std::string two{static_cast<char>(lead), static_cast<char>(trail)};
      std::u16string fast;
      json::gbk_codec::append_utf16(fast, two);
      ASSERT_EQ(fast, gbk::to_utf16(two)) << std::hex << lead << " " << trail;
    }
  }
  // Every character written as itself reads back as itself.
  const auto& t = json::gbk_codec::tables();
  for (uint32_t u = 0x80; u <= 0xFFFF; ++u) {
    uint16_t code = t.json_code[u];
    if (!code) continue;
    std::string bytes = code < 0x100 ? std::string(1, static_cast<char>(code))
                                     : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    ASSERT_EQ(gbk::to_utf16(bytes), std::u16string(1, static_cast<char16_t>(u))) << std::hex << u;
    ASSERT_EQ(gbk::from_utf16(std::u16string(1, static_cast<char16_t>(u))), bytes) << std::hex << u;
  }
}

}  // namespace
}  // namespace vd
