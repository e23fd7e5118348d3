#include "regex/regex_wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vd {
namespace {

// GBK texts used below.
const Text kZhong = "\xD6\xD0";     // 中 (trail byte 0xD0)
const Text kKao = "\x81\x41";       // 丄 (its trail byte is 'A')
const Text kKaoLower = "\x81\x61";  // 乤 (its trail byte is 'a')
const Text kFullA = "\xA3\xC1";     // Ａ (full width)
const Text kFulla = "\xA3\xE1";     // ａ (full width)
// Well-formed pairs that are no character of the GBK table: user-defined
// areas and holes. Each is still one character.
const Text kUserA = "\xA1\x41";          // user-defined, trail byte 'A'
const Text kUserAA = "\xAA\xA1";         // user-defined
const Text kUserAB = "\xAA\xA2";         // user-defined
const Text kHoleX = "\xA9\x58";          // a hole, trail byte 'X'
const Text kHolea = "\xFE\x61";          // a hole, trail byte 'a'
const Text kRomanOne = "\xA2\xF1";       // Ⅰ (U+2160)
const Text kRomanOneSmall = "\xA2\xA1";  // ⅰ, its lower case

// Every match's text, joined with "|".
std::string joined(const RegexWrapper& re) {
  std::string out;
  for (int32_t i = 1; i <= re.match_count(); ++i) out += (i > 1 ? "|" : "") + re.match_text(i);
  return out;
}

struct MatchCase {
  const char* name;
  Text pattern;
  Text subject;
  RegexOptions options;
  int32_t count;
  std::string matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class RegexMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RegexMatchTest, FindsTheMatchesInOrder) {
  const MatchCase& c = GetParam();
  RegexWrapper re;
  ASSERT_TRUE(re.execute(c.pattern, c.subject, c.options));
  EXPECT_EQ(re.match_count(), c.count);
  EXPECT_EQ(joined(re), c.matches);
}

constexpr RegexOptions kCase{.case_sensitive = true};

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexMatchTest,
    ::testing::Values(
        MatchCase{"letters_of_a_phrase", "[a-zA-Z]", "pay attention to", kCase, 14, "p|a|y|a|t|t|e|n|t|i|o|n|t|o"},
        MatchCase{"letters_among_punctuation", "[a-zA-Z]", "Hello, World 123", kCase, 10, "H|e|l|l|o|W|o|r|l|d"},
        MatchCase{"no_letters", "[a-zA-Z]", "123", kCase, 0, ""},
        MatchCase{"empty_subject", "[a-zA-Z]", "", kCase, 0, ""},
        MatchCase{"ignores_case_by_default", "[a-z]", "aBc", {}, 3, "a|B|c"},
        MatchCase{"case_sensitive", "[a-z]", "aBc", kCase, 2, "a|c"},
        MatchCase{"chinese_and_full_width_between_letters", "[a-zA-Z]", "a" + kZhong + "b" + kFullA + kFulla + "c",
                  kCase, 3, "a|b|c"},
        MatchCase{"trail_byte_equal_to_a_letter_is_not_a_letter", "[a-zA-Z]", kKao + "x" + kKaoLower + kKao, kCase, 1,
                  "x"},
        MatchCase{"literal_letter_after_a_double_byte_character", "A", kKao + "A", {}, 1, "A"},
        MatchCase{"trail_byte_of_a_pair_outside_the_table_is_not_a_letter", "[a-zA-Z]",
                  kUserA + "b" + kHolea + kHoleX + "c" + kUserAA, kCase, 2, "b|c"},
        MatchCase{
            "dot_takes_a_pair_outside_the_table_whole", ".", kUserA + "b" + kHolea, {}, 3, kUserA + "|b|" + kHolea},
        MatchCase{
            "pair_outside_the_table_matches_itself_only", kUserAA, kUserAB + kUserAA + kHolea + kUserA, {}, 1, kUserAA},
        MatchCase{"dot_takes_a_chinese_character_whole", ".", kZhong + "x", {}, 2, kZhong + "|x"},
        MatchCase{"full_width_letters_fold_case", kFulla, kFullA + kFulla, {}, 2, kFullA + "|" + kFulla},
        MatchCase{"full_width_letters_case_sensitive", kFulla, kFullA + kFulla, kCase, 1, kFulla},
        MatchCase{"first_match_only_without_global", "[a-z]+", "ab cd", {.global = false}, 1, "ab"},
        MatchCase{"multiline_anchors", "^\\w", "ab\ncd\r\nef", {}, 3, "a|c|e"},
        MatchCase{"single_line_anchors", "^\\w|\\w$", "ab\ncd", {.multiline = false}, 2, "a|d"},
        MatchCase{"dot_stops_at_line_breaks", ".+", "ab\ncd", {}, 2, "ab|cd"},
        MatchCase{"empty_matches_step_on", "a*", "baa", {}, 3, "|aa|"},
        MatchCase{"leftmost_alternative_wins", "a|ab", "ab", {}, 1, "a"},
        MatchCase{"lazy_quantifier", "<.+?>", "<a><b>", {}, 2, "<a>|<b>"},
        MatchCase{"counted_repeat", "\\d{2,3}", "12345678", {}, 3, "123|456|78"},
        MatchCase{"backreference", "(\\w)\\1", "aabccd", {}, 2, "aa|cc"},
        MatchCase{"lookaheads", "\\w+(?=!)|x(?!y)", "hi! xy xz", {}, 2, "hi|x"},
        MatchCase{"word_boundary", "\\bcat\\b", "cat concat cat", {}, 2, "cat|cat"},
        MatchCase{"class_escapes_and_negation", "[^\\s\\d]+", "ab 12c", {}, 2, "ab|c"},
        MatchCase{"ideographic_space_is_white_space",
                  "\\s",
                  "a\xA1\xA1"
                  "b",
                  {},
                  1,
                  "\xA1\xA1"},
        MatchCase{"hex_and_unicode_escapes", "\\x41\\u4E2D", "A" + kZhong, kCase, 1, "A" + kZhong},
        MatchCase{"literal_braces", "a{,2}}", "a{,2}}", kCase, 1, "a{,2}}"},
        MatchCase{"negated_class_ignoring_case", "[^a]", "aAb", {}, 1, "b"},
        MatchCase{"roman_numerals_fold_case",
                  kRomanOneSmall,
                  kRomanOne + kRomanOneSmall,
                  {},
                  2,
                  kRomanOne + "|" + kRomanOneSmall},
        // Where PCRE2's syntax or defaults differ from ECMAScript's.
        MatchCase{"word_characters_are_ascii", "\\w+", "ab" + kZhong + "\xA8\xA6_1", {}, 2, "ab|_1"},
        MatchCase{"identity_escapes_are_letters", "\\A\\z\\Q\\k\\p", "AzQkp", kCase, 1, "AzQkp"},
        MatchCase{"octal_and_control_escapes", "\\101\\1\\8\\cA",
                  "A\x01"
                  "8\x01",
                  kCase, 1,
                  "A\x01"
                  "8\x01"},
        MatchCase{"backslash_c_without_a_letter", "\\c1", "\\c1", {}, 1, "\\c1"},
        MatchCase{"vertical_tab_escape", "\\v", "\n\v", {}, 1, "\v"},
        MatchCase{"repeated_empty_class_matches_zero_times", "x[]*", "x", {}, 1, "x"},
        MatchCase{"negated_empty_class_matches_line_breaks", "[^]", "\r\n", {}, 2, "\r|\n"},
        MatchCase{"hyphen_beside_a_class_escape", "[\\d-z]+", "5-z", {}, 1, "5-z"},
        MatchCase{"non_space_in_a_class",
                  "[\\S]+",
                  "ab\xA1\xA1"
                  "c",
                  {},
                  2,
                  "ab|c"},
        MatchCase{"posix_class_syntax_is_literal", "[[:alpha:]]", "a]", {}, 1, "a]"},
        MatchCase{"dollar_only_at_the_very_end", "a$", "a\n", {.multiline = false}, 0, ""},
        MatchCase{"line_starts_between_cr_and_lf", "^", "a\r\nb", {}, 3, "||"},
        MatchCase{"dot_stops_at_carriage_return", ".+", "ab\rcd", {}, 2, "ab|cd"},
        MatchCase{"lookahead_before_a_repeat", "(?=a)x*a", "Ba", kCase, 1, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegexWrapper, InvalidPatternsGiveFalseAndLeaveTheWrapperUsable) {
  const Text too_deep = std::string(1000, '(') + "a" + std::string(1000, ')');
  for (const Text& bad :
       std::vector<Text>{"[a-", "(", "a)", "*a", "a**", "a{2,1}", "\\", "(?<n>a)", "[z-a]", "^*", "(?=a", too_deep,
                         // what PCRE2 alone would read: lookbehind, atomic group, inline option, verb,
                         // possessive quantifier, a quantified word boundary
                         "(?<=a)b", "(?>a)", "(?i)a", "(*ACCEPT)a", "a*+", "\\b+"}) {
    SCOPED_TRACE(bad.substr(0, 20));
    RegexWrapper re;
    EXPECT_FALSE(re.execute(bad, "aaa"));
    EXPECT_EQ(re.match_count(), 0);
    EXPECT_EQ(re.match_text(1), "");
    EXPECT_EQ(re.submatch_count(), 0);
    EXPECT_EQ(re.replace("x"), "");
    EXPECT_EQ(re.pattern(), bad);  // the pattern was set; it just does not run
    EXPECT_TRUE(re.execute("a", "aaa"));
    EXPECT_EQ(re.match_count(), 3);
  }
}

TEST(RegexWrapper, NewWrapperIsEmpty) {
  RegexWrapper re;
  EXPECT_EQ(re.match_count(), 0);
  EXPECT_EQ(re.pattern(), "");
  EXPECT_EQ(re.replace("x"), "");
  int32_t pos = 7;
  EXPECT_EQ(re.match_text(1, &pos), "");
  EXPECT_EQ(pos, -2);
}

TEST(RegexWrapper, MatchNumbersOutOfRange) {
  RegexWrapper re;
  ASSERT_TRUE(re.execute("a", "bab"));
  int32_t pos = 7;
  EXPECT_EQ(re.match_text(0, &pos), "");
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(re.match_text(2, &pos), "");
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(re.submatch_text(1, 1, &pos), "");  // the pattern has no group
  ASSERT_TRUE(re.execute("a", ""));
  EXPECT_EQ(re.match_text(1, &pos), "");
  EXPECT_EQ(pos, -2);
}

// The search for the position starts at the byte offset equal to the match's
// character index, so double-byte characters before a match can make it find
// an earlier occurrence of the same text.
TEST(RegexWrapper, PositionsAreByteOffsetsInTheGbkSubject) {
  struct Case {
    Text pattern, subject;
    int32_t number, position;
    RegexOptions options = {};
  };
  const Case cases[] = {
      {"a", "aa", 2, 1},
      {"a", kZhong + "a", 1, 2},        // index 1 falls inside 中: on to byte 2
      {"a", "a" + kZhong + "a", 2, 3},  // index 2 falls inside 中: on to byte 3
      {"b", "ab" + kZhong + "b", 2, 4},
      {"a$", kZhong + kZhong + "a_a", 1, 4},  // the match is at byte 6; the search from byte 4 finds an "a" first
      {"A$", kZhong + kZhong + "a_A", 1, 4},  // letters compared without case ...
      {"A$", kZhong + kZhong + "a_A", 1, 6, kCase},  // ... unless the expression is case-sensitive
      {"x", kZhong + kZhong + kZhong + "x", 1, 6},   // index 3 falls inside the second 中: from byte 4 on
      {"$", "a" + kZhong, 1, 3},                     // an empty match at the end
      {kZhong, kKao + "x" + kZhong, 1, 3},
      {"c$", kUserA + "cc", 1, 2},  // a pair outside the table counts one character
      {"0",
       "\x81"
       "0",
       1, -2},  // the search steps over a lead byte and the byte after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " in " + c.subject);
    RegexWrapper re;
    ASSERT_TRUE(re.execute(c.pattern, c.subject, c.options));
    int32_t pos = -99;
    re.match_text(c.number, &pos);
    EXPECT_EQ(pos, c.position);
  }
}

TEST(RegexWrapper, SubmatchesAndTheirPositions) {
  RegexWrapper re;
  ASSERT_TRUE(re.execute("(\\w+)@(\\w+)(\\.cn)?", kZhong + "me@host x@y.cn"));
  ASSERT_EQ(re.match_count(), 2);
  EXPECT_EQ(re.submatch_count(), 3);
  int32_t pos = -99;
  EXPECT_EQ(re.submatch_text(1, 2, &pos), "host");
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(re.submatch_text(1, 3, &pos), "");  // took no part
  EXPECT_EQ(re.submatch_text(2, 3, &pos), ".cn");
  EXPECT_EQ(pos, 13);
  EXPECT_EQ(re.submatch_text(2, 4), "");

  // A group reports the first occurrence of its text from the start of its
  // match on, letters compared without case when the expression ignores case.
  ASSERT_TRUE(re.execute("b(B)", "xbB"));
  EXPECT_EQ(re.submatch_text(1, 1, &pos), "B");
  EXPECT_EQ(pos, 1);
  ASSERT_TRUE(re.execute("b(B)", "xbB", kCase));
  re.submatch_text(1, 1, &pos);
  EXPECT_EQ(pos, 2);

  // The search starts at the match's character index taken as a byte offset.
  ASSERT_TRUE(re.execute("(a)$", kZhong + kZhong + "a_a"));
  EXPECT_EQ(re.submatch_text(1, 1, &pos), "a");
  EXPECT_EQ(pos, 4);

  ASSERT_TRUE(re.execute("(a)", "xyz"));
  EXPECT_EQ(re.submatch_count(), 0);  // no first match
}

TEST(RegexWrapper, QuotePlaceholder) {
  const Text placeholder = "#\xD2\xFD\xBA\xC5";  // #引号
  RegexWrapper re;
  ASSERT_TRUE(re.execute(placeholder + "x", "say \"x\"", {.quote_placeholder = true}));
  EXPECT_EQ(re.pattern(), "\"x");
  EXPECT_EQ(joined(re), "\"x");
  ASSERT_TRUE(re.execute(placeholder + "x", "say \"x\" " + placeholder + "x"));
  EXPECT_EQ(re.pattern(), placeholder + "x");
  EXPECT_EQ(joined(re), placeholder + "x");
}

TEST(RegexWrapper, Replace) {
  struct Case {
    Text pattern, subject, replacement;
    RegexOptions options;
    Text expected;
  };
  const Case cases[] = {
      {"[0-9]", "a1b22", "*", {}, "a*b**"},
      {"[0-9]", "a1b22", "", {}, "ab"},
      {"[0-9]", "a1b22", "*", {.global = false}, "a*b22"},
      {"(\\w)(\\d)", "a1 b2", "$2$1", {}, "1a 2b"},
      {"b", "abc", "[$`|$&|$'|$$|$0|$9|$]", {}, "a[a|b|c|$|$0|$9|$]c"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", "$11$10$1$01", {}, "kjaa"},
      {"(x)?y", "y", "<$1>", {}, "<>"},
      {"a", kZhong + "a" + kKao, kZhong + "$&", {}, kZhong + kZhong + "a" + kKao},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    RegexWrapper re;
    ASSERT_TRUE(re.execute(c.pattern, c.subject, c.options));
    EXPECT_EQ(re.replace(c.replacement), c.expected);
  }
}

TEST(RegexWrapper, CopySharesTheResultAndKeepsItsOwnSubject) {
  RegexWrapper re;
  ASSERT_TRUE(re.execute("[a-z]", "a1b"));
  RegexWrapper copy = re.copy();
  re.execute("x", "xxxx");
  EXPECT_EQ(copy.match_count(), 2);
  EXPECT_EQ(copy.match_text(2), "b");
  EXPECT_EQ(copy.pattern(), "[a-z]");
  EXPECT_EQ(copy.replace("-"), "-1-");
  re.destroy();
  EXPECT_EQ(re.match_count(), 0);
  EXPECT_EQ(re.pattern(), "");
  EXPECT_EQ(copy.match_count(), 2);
}

Text megabyte_subject() {
  Text s;
  while (s.size() < (1u << 20)) s += "ab" + kZhong + "c" + kKao + " 12\n";
  return s;
}

TEST(RegexWrapper, MegabyteSubject) {
  const Text subject = megabyte_subject();
  const int32_t pieces = static_cast<int32_t>((subject.size() + 10) / 11);
  RegexWrapper re;
  ASSERT_TRUE(re.execute("[a-zA-Z]", subject, kCase));
  ASSERT_EQ(re.match_count(), 3 * pieces);
  EXPECT_EQ(re.match_text(3 * pieces), "c");
  // The one "Z" at the end: its search starts far before it (the double-byte
  // characters make its character index much smaller than its byte offset)
  // and runs through the whole subject.
  ASSERT_TRUE(re.execute("Z", subject + "Z", kCase));
  int32_t pos = 0;
  EXPECT_EQ(re.match_text(1, &pos), "Z");
  EXPECT_EQ(pos, static_cast<int32_t>(subject.size()));

  // Long matches and deep backtracking run without using the thread's stack:
  // they either finish or give up, never crash.
  ASSERT_TRUE(re.execute(".*", subject));
  EXPECT_EQ(re.match_text(1), "ab" + kZhong + "c" + kKao + " 12");
  ASSERT_TRUE(re.execute("[^z]+$", subject, {.multiline = false}));
  EXPECT_EQ(re.match_text(1).size(), subject.size());
  if (re.execute("(a|b|c|\\s|\\d|[^x])*", subject))
    EXPECT_GT(re.match_count(), 0);
  else
    EXPECT_EQ(re.match_count(), 0);
}

// A search whose backtracking would not end in reasonable time gives up: a
// failed execute, the wrapper as after an invalid pattern.
TEST(RegexWrapper, GivesUpWhenTheWorkRunsOut) {
  const Text subject(40, 'a');
  RegexWrapper re;
  EXPECT_FALSE(re.execute("(a*)*\\d", subject));
  EXPECT_EQ(re.match_count(), 0);
  EXPECT_EQ(re.replace("x"), "");
  ASSERT_TRUE(re.execute("(a*)*\\d", subject + "1"));
  EXPECT_EQ(re.match_count(), 1);
}

TEST(RegexWrapper, CapturesFollowEcmaScript) {
  struct Case {
    Text pattern, subject, match;
    std::vector<Text> groups;  // "" also for a group that took no part
  };
  const Case cases[] = {
      // A group inside a repeated group keeps its text from an earlier
      // iteration when the last one did not take it ("bbb"), as in Perl and
      // in the platform's own script engine; the third edition would clear it.
      {"(z)((a+)?(b+)?(c))*", "zaacbbbcac", "zaacbbbcac", {"z", "ac", "a", "bbb", "c"}},
      // a negative lookahead leaves its captures unset
      {"(.*?)a(?!(a+)b\\2c)\\2(.*)", "baaabaac", "baaabaac", {"ba", "", "abaac"}},
      // a positive lookahead keeps them, and is not entered again on backtracking
      {"(?=(a+))a*b\\1", "baaabac", "aba", {"a"}},
      {"(a|ab)(c|bcd)(d*)", "abcd", "abcd", {"a", "bcd", ""}},
      {"(a*)+", "b", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    RegexWrapper re;
    ASSERT_TRUE(re.execute(c.pattern, c.subject, {.global = false}));
    EXPECT_EQ(re.match_text(1), c.match);
    ASSERT_EQ(re.submatch_count(), static_cast<int32_t>(c.groups.size()));
    for (std::size_t g = 0; g < c.groups.size(); ++g)
      EXPECT_EQ(re.submatch_text(1, static_cast<int32_t>(g + 1)), c.groups[g]) << "group " << g + 1;
  }
}

}  // namespace
}  // namespace vd
