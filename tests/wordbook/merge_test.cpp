// Planning and applying an import against a vocabulary, and exporting it
// again.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/shared_state.h"
#include "drill/next_word.h"
#include "store/vocab_file.h"
#include "wordbook/wordbook.h"
#include "wordbook/wordbook_fixture.h"

namespace vd::wordbook {
namespace {

using testing::Rec;
using testing::vocabulary;

std::vector<std::string> names(const std::vector<KnownWord>& known) {
  std::vector<std::string> out;
  for (const KnownWord& k : known) out.push_back(k.name);
  return out;
}

FileRead entries(const std::string& path, std::vector<std::pair<std::string, std::string>> words) {
  FileRead f;
  f.path = path;
  int line = 0;
  for (auto& [name, meaning] : words) f.entries.push_back({name, meaning, ++line});
  return f;
}

// The merge rules, on their own: same name exact, meanings compared as they are.
TEST(Plan, SortsEachWordByWhatItsImportWouldDo) {
  const std::vector<WordText> vocab = {
      {"decline", "衰退"}, {"guess", ""}, {"list", "(列)表"}, {"Decline", "x"}, {"list", "second record"}};
  std::vector<FileRead> files;
  files.push_back(entries("/a/one.csv", {{"decline", "拒绝"},
                                         {"guess", "猜"},
                                         {"list", "(列)表"},
                                         {"list ", "ignored: not the same name"},
                                         {"ice cream", "冰淇淋"},
                                         {"new", ""}}));
  files.push_back(entries("/b/two.csv", {{"decline", "again"}, {"well-known", "著名的"}, {"DECLINE", "大写"}}));
  const ImportPlan plan = plan_against(std::move(files), vocab);
  ASSERT_TRUE(plan.ok);
  EXPECT_EQ(names(plan.differing), (std::vector<std::string>{"decline"}));
  EXPECT_EQ(plan.differing[0].index, 0);
  EXPECT_EQ(plan.differing[0].current, "衰退");
  EXPECT_EQ(plan.differing[0].incoming, "拒绝");
  EXPECT_EQ(names(plan.filled), (std::vector<std::string>{"guess"}));
  EXPECT_EQ(names(plan.unchanged), (std::vector<std::string>{"list"}));
  EXPECT_EQ(plan.unchanged[0].index, 2);  // the first record of a name that is there twice
  std::vector<std::string> added;
  for (const NewWord& w : plan.new_words) added.push_back(w.name);
  EXPECT_EQ(added, (std::vector<std::string>{"list ", "ice cream", "new", "well-known", "DECLINE"}));
  EXPECT_EQ(plan.new_words[3].file, "two.csv");
  EXPECT_EQ(plan.phrases, (std::vector<std::string>{"list ", "ice cream", "well-known"}));
  EXPECT_EQ(plan.empty_meanings, 1);
  // A name an earlier file gave is a duplicate in a later one.
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_EQ(plan.skipped[0].file, "two.csv");
  EXPECT_EQ(plan.skipped[0].line, 1);
  EXPECT_EQ(plan.skipped[0].reason, SkipReason::kDuplicate);
  EXPECT_EQ(plan.known(), 3u);
}

TEST(Plan, ShowsTheFirstTwentySkippedLines) {
  std::string bytes = "cat,猫\n";
  for (int i = 0; i < 25; ++i) bytes += "cat,又一只\n";
  std::vector<FileRead> files{read_bytes(bytes, "/x/cats.csv")};
  const ImportPlan plan = plan_against(std::move(files), {});
  ASSERT_EQ(plan.skipped.size(), 25u);
  const std::string zh = plan_summary(plan, Language::kChinese);
  EXPECT_NE(zh.find("新单词：1\n"), std::string::npos) << zh;
  EXPECT_NE(zh.find("跳过的行：25\n"), std::string::npos) << zh;
  EXPECT_NE(zh.find("cats.csv 第 21 行：重复的单词，以前面的为准（cat）"), std::string::npos) << zh;
  EXPECT_EQ(zh.find("第 22 行"), std::string::npos) << zh;
  EXPECT_NE(zh.find("另有 5 行"), std::string::npos) << zh;
  const std::string en = plan_summary(plan, Language::kEnglish);
  EXPECT_NE(en.find("cats.csv line 2: duplicate"), std::string::npos) << en;
}

class Import : public testing::WordbookFixture {
 protected:
  void SetUp() override {
    WordbookFixture::SetUp();
    // decline has been drilled; guess has no meaning yet.
    put_file(vocabulary({{"decline", gbk::from_utf8("衰退"), 3, 7, 11},
                         {"guess", "", 2, 2, 12},
                         {"list", gbk::from_utf8("(列)表"), 1, 1, 5}},
                        12));
    list_ = put("list.csv",
                "word,meaning\n"
                "decline,拒绝\n"
                "guess,猜\n"
                "list,(列)表\n"
                "ice cream,冰淇淋\n"
                "naïve,天真的 😀\n");
  }
  std::string list_;
};

TEST_F(Import, KeepsKnownWordsWhereTheyAreAndAppendsTheNewInFileOrder) {
  const std::string before = testing::read_bytes(file());
  const ImportPlan plan = plan_import({list_});
  ASSERT_TRUE(plan.ok);
  EXPECT_EQ(plan.new_words.size(), 2u);
  EXPECT_EQ(testing::read_bytes(file()), before);  // a plan changes nothing

  const ImportResult r = apply_import(plan, /*replace_differing=*/false);
  ASSERT_TRUE(r.ok) << result_summary(r, Language::kEnglish);
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(r.filled, 1);
  EXPECT_EQ(r.replaced, 0);
  EXPECT_EQ(r.vocabulary_size, 5);

  // The file as saved: every record in place with its statistics, the new
  // words at the end with counters 0, every character kept.
  const std::vector<WordText> now = reopened();
  EXPECT_EQ(
      now,
      (std::vector<WordText>{
          {"decline", "衰退"}, {"guess", "猜"}, {"list", "(列)表"}, {"ice cream", "冰淇淋"}, {"naïve", "天真的 😀"}}));
  EXPECT_EQ(words().counters(), (std::vector<WordCounters>{{3, 7, 11}, {2, 2, 12}, {1, 1, 5}, {}, {}}));
  EXPECT_EQ(words().draw_count(), 12);

  // The backup holds the file as it was before.
  ASSERT_FALSE(r.backup.empty());
  EXPECT_EQ(std::filesystem::path(r.backup).parent_path(), std::filesystem::path(backups()));
  EXPECT_EQ(testing::read_bytes(r.backup), before);
  EXPECT_NE(result_summary(r, Language::kChinese).find(r.backup), std::string::npos);

  // Importing the same list again finds nothing to do.
  const ImportResult again = apply_import(plan_import({list_}), false);
  EXPECT_TRUE(again.ok);
  EXPECT_FALSE(again.applied);
  EXPECT_EQ(backup_count(), 1u);
}

TEST_F(Import, ReplacesTheMeaningsThatDifferOnlyWhenAsked) {
  const ImportResult r = apply_import(plan_import({list_}), /*replace_differing=*/true);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.replaced, 1);
  EXPECT_EQ(reopened()[0], (WordText{"decline", "拒绝"}));
  EXPECT_EQ(words().word(0).counters, (WordCounters{3, 7, 11}));
}

// The merge is made again when the plan is applied: a word that came into
// the list since the plan was made is not added twice.
TEST_F(Import, AppliesToTheVocabularyAsItIsThen) {
  const ImportPlan plan = plan_import({list_});
  words().append_words({{"ice cream", "雪糕"}});
  const ImportResult r = apply_import(plan, false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.added, 1);
  const std::vector<WordText> now = words().texts_utf8();
  ASSERT_EQ(now.size(), 5u);
  EXPECT_EQ(now[3], (WordText{"ice cream", "雪糕"}));
  EXPECT_EQ(now[4].name, "naïve");
}

// New words have every counter 0, so the draw takes them next, in list order.
TEST_F(Import, TheDrawTakesTheNewWordsNext) {
  ASSERT_TRUE(apply_import(plan_import({list_}), false).ok);
  pick_next_word();
  EXPECT_EQ(g_current_index, 3);
  EXPECT_EQ(g_current_word.get(), "ice cream");
  EXPECT_EQ(ui_.label(), gbk::from_utf8("冰淇淋\r\n字母数：8"));  // a phrase's letters
  pick_next_word();
  EXPECT_EQ(g_current_index, 4);
}

TEST_F(Import, ABackupThatCannotBeMadeStopsTheImportBeforeAnythingChanges) {
  const std::string before = testing::read_bytes(file());
  testing::write_bytes(backups(), "a file where the folder should be");
  const ImportResult r = apply_import(plan_import({list_}), false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failure, ImportResult::Failure::kBackupFailed);
  EXPECT_EQ(words().size(), 3);
  EXPECT_EQ(testing::read_bytes(file()), before);
}

// --------------------------------------------------------------- round trips

struct TripCase {
  const char* what;
  ExportFormat format;
  const char* path;
  const char* head;  // how the file begins
};
void PrintTo(const TripCase& c, std::ostream* os) { *os << c.what; }

class RoundTrip : public testing::WordbookFixture, public ::testing::WithParamInterface<TripCase> {};

// Exported and imported into a fresh, empty vocabulary: the same words and
// meanings in the same order, whatever they hold.
TEST_P(RoundTrip, GivesBackTheSameWordsAndMeaningsInOrder) {
  const TripCase& c = GetParam();
  put_file(vocabulary({{"abandon", gbk::from_utf8("丢弃;放弃"), 4, 9, 20},
                       {"ice cream", gbk::from_utf8("冰淇淋, 雪糕")},
                       {"quote", gbk::from_utf8("说 \\\"你好\\\"")},
                       {"na\\u00efve", gbk::from_utf8("天真的 ") + "\\ud83d\\ude00"},
                       {"guess", ""},
                       {"well-known", gbk::from_utf8("众所周知的；著名的")},
                       {"", gbk::from_utf8("新建后没有填")},
                       {"word", "meaning"}}));
  const std::vector<WordText> exported = {{"abandon", "丢弃;放弃"},
                                          {"ice cream", "冰淇淋, 雪糕"},
                                          {"quote", "说 \"你好\""},
                                          {"naïve", "天真的 😀"},
                                          {"guess", ""},
                                          {"well-known", "众所周知的；著名的"},
                                          {"word", "meaning"}};
  const std::string out = dir_ + "/" + c.path;
  ASSERT_EQ(export_format_for(out), c.format);
  const ExportResult e = export_vocabulary(out, c.format);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.words, 7);
  const std::string bytes = testing::read_bytes(out);
  EXPECT_EQ(bytes.rfind(c.head, 0), 0u) << bytes;

  put_file("{\"Total_number_of_guesses\":0,\"Vocabulary_database\":[]}");
  vocab_close();
  const ImportPlan plan = plan_import({out});
  ASSERT_TRUE(plan.ok) << plan_error_text(plan, Language::kEnglish);
  ASSERT_TRUE(apply_import(plan, false).ok);
  EXPECT_EQ(reopened(), exported);
}
const TripCase kTrips[] = {
    {"csv", ExportFormat::kCsv, "out.CSV", "\xEF\xBB\xBFword,meaning,occurrences,attempts,last_draw\r\nabandon,"},
    {"tsv", ExportFormat::kTsv, "out.tsv", "\xEF\xBB\xBFword\tmeaning\toccurrences\tattempts\tlast_draw\r\n"},
    {"anki", ExportFormat::kAnki, "out.txt", "#separator:tab\n#html:false\nabandon\t"},
    {"word_book_json", ExportFormat::kWordBookJson, "out.json", "[\n  {\"name\": \"abandon\", \"trans\": [\""},
};
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::ValuesIn(kTrips),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Export, CsvCarriesTheStatisticsAndQuotesWhatNeedsIt) {
  const std::string csv =
      export_bytes({{"a, b", "say \"hi\"", {1, 2, 3}}, {"c", "two\nlines", {}}}, ExportFormat::kCsv);
  EXPECT_EQ(csv,
            "\xEF\xBB\xBFword,meaning,occurrences,attempts,last_draw\r\n"
            "\"a, b\",\"say \"\"hi\"\"\",1,2,3\r\n"
            "c,\"two\nlines\",0,0,0\r\n");
  EXPECT_EQ(export_format_for("/x/list.xlsx"), std::nullopt);
}

}  // namespace
}  // namespace vd::wordbook
