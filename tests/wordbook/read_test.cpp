// Reading word lists: each format and encoding from a small fixture file,
// and the files that are no word lists, refused whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "wordbook/internal.h"
#include "wordbook/wordbook.h"
#include "wordbook/wordbook_fixture.h"

namespace vd::wordbook {
namespace {

using testing::fixture;

struct Expected {
  std::string name, meaning;
  int line;
  friend bool operator==(const Expected&, const Expected&) = default;
};
void PrintTo(const Expected& e, std::ostream* os) { *os << e.line << ":" << e.name << "=" << e.meaning; }

struct Skip {
  int line;
  SkipReason reason;
  friend bool operator==(const Skip&, const Skip&) = default;
};
void PrintTo(const Skip& s, std::ostream* os) { *os << s.line << ":" << static_cast<int>(s.reason); }

struct ReadCase {
  const char* file;
  Format format;
  Encoding encoding;
  char separator;
  bool header;
  std::vector<Expected> entries;
  std::vector<Skip> skipped;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.file; }

class ReadFormat : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFormat, GivesTheWordsInFileOrderAndTellsWhatItSkipped) {
  const ReadCase& c = GetParam();
  const FileRead r = read_file(fixture(c.file));
  ASSERT_TRUE(r.ok()) << read_error_text(r, Language::kEnglish);
  EXPECT_EQ(r.format, c.format);
  EXPECT_EQ(r.encoding, c.encoding);
  if (c.format != Format::kWordBookJson && c.format != Format::kKvtml) {
    EXPECT_EQ(r.separator, c.separator);
  }
  EXPECT_EQ(r.header, c.header);
  std::vector<Expected> got;
  int empty = 0;
  for (const Entry& e : r.entries) {
    got.push_back({e.name, e.meaning, e.line});
    empty += e.meaning.empty();
  }
  EXPECT_EQ(got, c.entries);
  EXPECT_EQ(r.empty_meanings, empty);
  std::vector<Skip> skipped;
  for (const SkippedLine& s : r.skipped) skipped.push_back({s.line, s.reason});
  EXPECT_EQ(skipped, c.skipped);
}

const ReadCase kReadCases[] = {
    {"quotes_crlf.csv",
     Format::kCsv,
     Encoding::kUtf8,
     ',',
     true,
     {{"abandon", "放弃, 抛弃", 2},
      {"ice cream", "冰淇淋", 3},
      {"quote", "说 \"你好\"", 4},
      {"accompany", "陪伴 伴随", 5},
      {"guess", "", 7},
      {"well-known", "众所周知的", 12}},
     {{8, SkipReason::kDuplicate}, {9, SkipReason::kNoLetter}, {10, SkipReason::kEmptyName}}},
    {"semicolon_bom.csv",
     Format::kCsv,
     Encoding::kUtf8Bom,
     ';',
     true,
     {{"decline", "衰退", 2}, {"naïve", "天真的 😀", 3}, {"a great deal", "大量", 4}},
     {}},
    {"utf16le.tsv", Format::kTsv, Encoding::kUtf16Le, '\t', false, {{"abandon", "放弃", 1}, {"absorb", "吸收", 2}}, {}},
    {"utf16be.csv", Format::kCsv, Encoding::kUtf16Be, ',', true, {{"vocabulary", "词汇", 2}}, {}},
    // Too short for the detector to be sure: told by its characters.
    {"gbk_short.csv", Format::kCsv, Encoding::kGb18030, ',', false, {{"abandon", "放弃", 1}, {"guess", "猜", 2}}, {}},
    {"gbk_header.txt",
     Format::kTsv,
     Encoding::kGb18030,
     '\t',
     true,
     {{"abandon", "放弃；抛弃", 2},
      {"absolute", "绝对的；纯粹的", 3},
      {"absorb", "吸收；使专心", 4},
      {"abundant", "丰富的；大量的", 5},
      {"academic", "学院的；学术的", 6},
      {"accommodate", "容纳；供应，供给", 7},
      {"accompany", "陪伴，陪同；伴随", 8},
      {"accomplish", "达到（目的）；完成", 9}},
     {}},
    // The guid, note type, deck and tags columns are no fields; HTML goes.
    {"anki.txt",
     Format::kAnki,
     Encoding::kUtf8,
     '\t',
     false,
     {{"abandon", "放弃；抛弃", 7},
      {"ice cream", "冰淇淋；雪糕", 8},
      {"quoted word", "两行 的释义", 9},
      {"R&D", "研究与开发 <缩写>！", 11}},
     {}},
    {"anki_plain.txt", Format::kAnki, Encoding::kUtf8, ',', false, {{"less than", "a<b, 小于", 4}}, {}},
    {"book.json",
     Format::kWordBookJson,
     Encoding::kUtf8,
     0,
     false,
     {{"cancel", "取消；撤销", 1}, {"look up", "查找", 2}, {"empty", "", 6}},
     {{3, SkipReason::kUnreadable}, {4, SkipReason::kUnreadable}, {5, SkipReason::kDuplicate}}},
    // English is the identifier with locale "en", though it comes second.
    {"words.kvtml",
     Format::kKvtml,
     Encoding::kUtf8,
     0,
     false,
     {{"cat", "猫", 10}, {"look after", "照顾", 14}, {"dog", "", 18}},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Fixtures, ReadFormat, ::testing::ValuesIn(kReadCases), [](const auto& info) {
  std::string name = info.param.file;
  for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

// A list of words alone, one to a line: each line is a word without a
// meaning, whatever ends the lines.
TEST(ReadLines, AListOfWordsAloneGivesAWordForEachLine) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    const std::string text = std::string("apple") + end + "ice cream" + end + end + "banana" + end;
    const FileRead r = read_bytes(text, "words.txt");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.separator, 0);
    EXPECT_EQ(r.format, Format::kLines);
    std::vector<Expected> got;
    for (const Entry& e : r.entries) got.push_back({e.name, e.meaning, e.line});
    EXPECT_EQ(got, (std::vector<Expected>{{"apple", "", 1}, {"ice cream", "", 2}, {"banana", "", 4}}));
    EXPECT_EQ(r.empty_meanings, 3);
  }
}

// Lines the parser cannot read, and names that are no words, are skipped
// with the reason why; the rest of the file is read.
TEST(ReadLines, SkipsWhatIsNoWordAndReadsOnAfterAnUnclosedQuote) {
  const FileRead r = read_bytes(
      "cat,猫\n"
      "\"dog,狗\n"
      "bird,鸟\n"
      "root:x:0:0:root:/root:/bin/bash,\n"
      "猫,cat\n"
      "this line is a whole sentence of far too many words to be one,x\n",
      "/some/where/list.csv");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[1].name, "bird");
  EXPECT_EQ(r.entries[1].line, 3);
  ASSERT_EQ(r.skipped.size(), 4u);
  EXPECT_EQ(r.skipped[0].why, SkippedLine::Why::kUnclosedQuote);
  EXPECT_EQ(r.skipped[0].line, 2);
  EXPECT_EQ(r.skipped[0].file, "list.csv");
  EXPECT_EQ(r.skipped[1].why, SkippedLine::Why::kNotAWord);
  EXPECT_EQ(r.skipped[2].reason, SkipReason::kNoLetter);  // the columns the wrong way round
  EXPECT_EQ(r.skipped[3].why, SkippedLine::Why::kTooLong);
}

// Where the word and the meaning are. Without column names: the meaning
// first in most lines reads the columns the other way round (the word first
// in as many lines does not), and a column of phonetic transcriptions after
// the word is stepped over. With them: a translation is preferred to an
// English definition, and a name for the meaning alone still finds the word.
TEST(ReadColumns, TheWordAndTheMeaningAreFoundInTheirColumns) {
  const struct {
    const char* name;
    const char* text;
    std::vector<Expected> entries;
  } cases[] = {
      {"list.csv",
       "放弃,abandon\n吸收；使专心,absorb\n冰淇淋,ice cream\n",
       {{"abandon", "放弃", 1}, {"absorb", "吸收；使专心", 2}, {"ice cream", "冰淇淋", 3}}},
      {"list.tsv", "一月\tJanuary\n\n2月\tFebruary\ncat\t猫\n", {{"January", "一月", 1}, {"February", "2月", 3}}},
      {"anki.txt",
       "#separator:tab\n#html:true\n<div>放弃</div>\t<b>abandon</b>\n猜&nbsp;测\tguess\n",
       {{"abandon", "放弃", 3}, {"guess", "猜 测", 4}}},
      {"even.csv", "cat,猫\n狗,dog\n", {{"cat", "猫", 1}}},
      {"header.csv", "中文,英文\n放弃,abandon\n", {{"abandon", "放弃", 2}}},
      {"columns.txt", "#separator:tab\n#columns:释义\tnote\n放弃\tabandon\n", {{"abandon", "放弃", 3}}},
      {"phonetic.csv",
       "abandon,/əˈbændən/,放弃\nabsorb,əbˈsɔːb,吸收\nguess,,猜\n",
       {{"abandon", "放弃", 1}, {"absorb", "吸收", 2}, {"guess", "猜", 3}}},
      {"no_phonetic.csv",
       "abandon,v. 放弃,CET4\nabsorb,vt. 吸收,CET6\n",
       {{"abandon", "v. 放弃", 1}, {"absorb", "vt. 吸收", 2}}},
      {"ecdict.csv",
       "word,phonetic,definition,translation\nabandon,əˈbændən,v. give up,v. 放弃\n",
       {{"abandon", "v. 放弃", 2}}},
      {"front_back.csv", "Front,Back\ncat,猫\n", {{"cat", "猫", 2}}},
      {"plain.txt",
       "abandon [əˈbændən] v. 放弃;遗弃\nice cream 冰淇淋\napple\nabsorb vt.吸收;使专心\n",
       {{"abandon", "v. 放弃;遗弃", 1}, {"ice cream", "冰淇淋", 2}, {"apple", "", 3}, {"absorb", "vt.吸收;使专心", 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRead r = read_bytes(c.text, c.name);
    ASSERT_TRUE(r.ok()) << read_error_text(r, Language::kEnglish);
    std::vector<Expected> got;
    for (const Entry& e : r.entries) got.push_back({e.name, e.meaning, e.line});
    EXPECT_EQ(got, c.entries);
    EXPECT_EQ(r.format == Format::kLines, std::string_view(c.name) == "plain.txt");
  }
}

// A line that gives the word and the meaning without a separator.
TEST(ReadColumns, ALineOfAPlainListIsCutBetweenTheWordAndTheMeaning) {
  const struct {
    const char* line;
    const char* word;  // nullptr: not cut
    const char* meaning;
  } cases[] = {
      {"abandon v. 放弃", "abandon", "v. 放弃"},
      {"  abandon  /əˈbændən/  vt.放弃", "abandon", "vt.放弃"},
      {"abandon [əˈbændən] 放弃", "abandon", "放弃"},
      {"look after 照顾", "look after", "照顾"},
      {"a.m. 上午", "a.m.", "上午"},
      {"well-known adj. 著名的", "well-known", "adj. 著名的"},
      {"abandon放弃", "abandon", "放弃"},
      {"abandon v. give up", nullptr, nullptr},
      {"ice cream", nullptr, nullptr},
      {"abandon [əˈbændən 放弃", nullptr, nullptr},
      {"放弃 abandon", nullptr, nullptr},
      {"C++ 语言", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = detail::word_and_meaning(c.line);
    if (!c.word) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->first, c.word);
    EXPECT_EQ(got->second, c.meaning);
  }
}

TEST(ReadHtml, ReducesAnkiFieldsToText) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"a<br>b<br/>c", "a；b；c"},
      {"<div>a</div><div><b>b</b></div>", "a；b"},
      {"<p>one</p>\n<p></p><ul><li>x</li><li>y</li></ul>", "one；x；y"},
      {"&lt;tag&gt; &amp; &quot;q&quot; &#20320;&#x597D;&nbsp;!", "<tag> & \"q\" 你好 !"},
      {"a < b, &unknown; & c", "a < b, &unknown; & c"},
      {"<style>.x{color:red}</style>word<!-- note -->[sound:w.mp3]", "word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(detail::html_to_text(QString::fromUtf8(c.html)).toStdString(), c.text);
  }
}

// Names and meanings are normalized in UTF-8 as Qt's string rules would:
// every kind of white space, zero-width marks and control characters.
TEST(ReadNormalize, Utf8TextIsNormalizedAsAQStringWouldBe) {
  EXPECT_EQ(detail::normalize_utf8(" ice\u3000\u200b  cream\t"), "ice cream");
  const char* const cases[] = {
      "",
      "  \t ",
      "a\t\n\r\f\vb",
      "\u00a0a\u3000\u2003b\u202f",
      "\u0085x\u2028y\u2029z",
      "a\u200bb\u200c\u200d\ufeffc",
      "a \u200b b",
      "\x01\x1f"
      "a\x7f\x0e b",
      "中 文\u3000😀",
      "naïve  café",
      "\u180e\u1680x\u205f",
      "\ufeff\u00a0lead",
  };
  for (const char* c : cases) {
    EXPECT_EQ(detail::normalize_utf8(c), detail::normalize(detail::to_qstring(c)).toStdString()) << c;
  }
}

// ------------------------------------------------------------------ refused

struct BadCase {
  const char* what;
  std::function<std::string(const std::string& dir)> make;  // writes the file, gives its path
  ReadError error;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

std::string written(const std::string& path, const std::string& bytes) {
  testing::write_bytes(path, bytes);
  return path;
}

const BadCase kBadCases[] = {
    {"image", [](const std::string&) { return fixture("image.png"); }, ReadError::kBinary},
    {"random_bytes",
     [](const std::string& dir) {
       std::mt19937 rng(7);
       std::string bytes(4096, '\0');
       for (char& c : bytes) c = static_cast<char>(rng());
       return written(dir + "/random.csv", bytes);
     },
     ReadError::kBinary},
    {"random_bytes_without_zeros",
     [](const std::string& dir) {
       std::mt19937 rng(11);
       std::string bytes(4096, '\0');
       for (char& c : bytes) c = static_cast<char>(1 + rng() % 255);
       return written(dir + "/random.txt", bytes);
     },
     ReadError::kUnknownEncoding},
    {"latin1_read_as_gbk_would_be_mojibake", [](const std::string&) { return fixture("latin1.csv"); },
     ReadError::kUnknownEncoding},
    {"utf32", [](const std::string& dir) { return written(dir + "/u32.txt", std::string("\xFF\xFE\0\0a\0\0\0", 8)); },
     ReadError::kUnknownEncoding},
    {"xml_not_kvtml", [](const std::string&) { return fixture("not_kvtml.xml"); }, ReadError::kNotKvtml},
    {"kvtml_version_1",
     [](const std::string& dir) { return written(dir + "/old.kvtml", "<kvtml><e><o>cat</o><t>猫</t></e></kvtml>"); },
     ReadError::kNotKvtml},
    {"broken_xml", [](const std::string& dir) { return written(dir + "/b.kvtml", "<kvtml version=\"2.0\"><entries>"); },
     ReadError::kBadXml},
    {"json_of_another_shape", [](const std::string&) { return fixture("other_shape.json"); }, ReadError::kJsonShape},
    {"json_array_of_numbers", [](const std::string& dir) { return written(dir + "/n.json", "[1, 2, 3]"); },
     ReadError::kJsonShape},
    {"broken_json", [](const std::string& dir) { return written(dir + "/b.json", "[{\"name\": \"cat\", "); },
     ReadError::kBadJson},
    {"empty_file", [](const std::string& dir) { return written(dir + "/empty.csv", ""); }, ReadError::kNoWords},
    {"no_word_in_it", [](const std::string& dir) { return written(dir + "/digits.csv", "1,2\n3,4\n"); },
     ReadError::kNoWords},
    {"missing", [](const std::string& dir) { return dir + "/nothing-here.csv"; }, ReadError::kCannotOpen},
    {"directory", [](const std::string& dir) { return dir; }, ReadError::kCannotOpen},
    {"file_of_200_MB",
     [](const std::string& dir) {
       const std::string path = written(dir + "/huge.csv", "cat,猫\n");
       std::filesystem::resize_file(path, 200ull << 20);  // sparse: nothing is written
       return path;
     },
     ReadError::kTooLarge},
    {"more_than_a_million_lines",
     [](const std::string& dir) {
       std::string bytes;
       bytes.reserve(1000001 * 4);
       for (int i = 0; i < 1000001; ++i) bytes += "a,b\n";
       return written(dir + "/long.csv", bytes);
     },
     ReadError::kTooManyLines},
};

class ReadBadFile : public testing::WordbookFixture, public ::testing::WithParamInterface<BadCase> {};

// Refused with a message that names the file, and nothing changes: no word,
// no backup, not a byte of the vocabulary.
TEST_P(ReadBadFile, IsRefusedByNameAndChangesNothing) {
  const BadCase& c = GetParam();
  const std::string path = c.make(dir_);
  const FileRead r = read_file(path);
  EXPECT_EQ(r.error, c.error);
  EXPECT_TRUE(r.entries.empty());
  for (Language lang : {Language::kChinese, Language::kEnglish}) {
    const std::string text = read_error_text(r, lang);
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_GT(text.size(), path.size() + 4) << text;
  }

  words().size();  // the vocabulary exists before the import is tried
  const std::string before = testing::read_bytes(file());
  const std::string good = put("good.csv", "newword,新词\n");
  const ImportPlan plan = plan_import({good, path});
  EXPECT_FALSE(plan.ok);
  EXPECT_NE(plan_error_text(plan, Language::kChinese).find(path), std::string::npos);
  const ImportResult result = apply_import(plan, true);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, ImportResult::Failure::kPlanNotOk);
  EXPECT_EQ(words().size(), 34);
  EXPECT_EQ(testing::read_bytes(file()), before);
  EXPECT_EQ(backup_count(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Files, ReadBadFile, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vd::wordbook
