#include "store/vocab_store.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "store/store_fixture.h"
#include "text/texts.h"

namespace vd {

void PrintTo(const WordCounters& c, std::ostream* os) {
  *os << "{" << c.occurrences << "," << c.guesses << "," << c.last_time << "}";
}

namespace {

using ::testing::HasSubstr;
using testing::StoreFixture;

const Text kInit = texts().store_opened;  // 初始化
const Text kTrue = texts().store_true;    // 真
const Text kFalse = texts().store_false;  // 假

Text rec(int i) { return "Vocabulary_database[" + int_text(i) + "]"; }

// ---------------------------------------------------------------- built-in list

TEST(BuiltinVocabulary, IsTheCompactTextOfTheThirtyFourWords) {
  std::string_view text = builtin_vocabulary();
  ASSERT_EQ(text.size(), 3265u);
  // FNV-1a of the whole text, worked out from the word table on its own.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  EXPECT_EQ(h, 0xea77e137a66c5c44ull);

  EXPECT_TRUE(text.starts_with("{\"Total_number_of_guesses\":0,\"Vocabulary_database\":["));
  EXPECT_TRUE(text.ends_with("]}"));

  JsonDocument doc;
  ASSERT_TRUE(doc.load(Text(text)));
  EXPECT_EQ(doc.to_text(), text);  // already in the serialized form
  ASSERT_EQ(doc.count("Vocabulary_database"), 34);
  struct Word {
    int index;
    const char* name;
    const char* meaning;
  };
  const Word words[] = {
      {0, "decline", "\xCB\xA5\xCD\xCB"},                                            // 衰退
      {3, "list", "(\xC1\xD0)\xB1\xED"},                                             // (列)表
      {4, "device", "\xD7\xB0\xD6\xC3\xA3\xAC\xB5\xE7\xD7\xD3\xC9\xE8\xB1\xB8"},     // 装置，电子设备
      {15, "November", "\xCA\xAE\xD2\xBB\xD4\xC2\xA3\xA8\xB4\xF3\xD0\xB4\xA3\xA9"},  // 十一月（大写）
      {31, "into", "\xB5\xBD...\xC0\xEF; \xB3\xC9, \xCE\xAA; \xBD\xF8\xC8\xEB\xB5\xBD; \xD7\xAA\xC8\xEB"},
      // 到...里; 成, 为; 进入到; 转入
      {33, "delete", "\xC9\xBE\xB3\xFD"},  // 删除
  };
  for (const Word& w : words) {
    EXPECT_EQ(doc.get_text(rec(w.index) + ".Name"), w.name) << w.index;
    EXPECT_EQ(doc.get_text(rec(w.index) + ".Meaning"), w.meaning) << w.index;
  }
  for (int i = 0; i < 34; ++i) {
    EXPECT_TRUE(doc.get_text(rec(i), true).ends_with(",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}"))
        << i;
  }
}

// ---------------------------------------------------------------- open

using StoreOpen = StoreFixture;

TEST_F(StoreOpen, CreatesTheFileFromTheBuiltinListUntilTheFirstSave) {
  EXPECT_EQ(vocab_access(), kInit);
  EXPECT_EQ(testing::read_bytes(file()), builtin_vocabulary());
  EXPECT_EQ(store_internals::path(), file());
  EXPECT_EQ(vocab_access({.count_words = true}), "34");
  vocab_access({.total = 1, .value = "1"});
  EXPECT_EQ(testing::read_bytes(file()), builtin_vocabulary());  // changes stay in memory
  EXPECT_EQ(vocab_access({.save_file = true}), kTrue);
  EXPECT_EQ(testing::read_bytes(file()), "{\"Total_number_of_guesses\":1" + Text(builtin_vocabulary().substr(28)));
  EXPECT_TRUE(ui_.box_log().empty());
  EXPECT_EQ(testing::dir_names(dir_), std::set<std::string>{testing::kFileName});
}

TEST_F(StoreOpen, AnEmptyFileIsReplacedByTheBuiltinList) {
  put_file("");
  EXPECT_EQ(vocab_access(), kInit);
  EXPECT_EQ(testing::read_bytes(file()), builtin_vocabulary());
  EXPECT_TRUE(ui_.box_log().empty());
}

TEST_F(StoreOpen, AnExistingFileIsReadAndNotChanged) {
  const std::string text = "{\"Total_number_of_guesses\":2,\"Vocabulary_database\":[{\"Name\":\"x\"}]}";
  put_file(text + std::string("\0junk after the zero", 20));
  EXPECT_EQ(vocab_access(), kInit);
  EXPECT_EQ(vocab_access({.total = 1}), "2");
  EXPECT_EQ(store_internals::rebuild_text(), text);
  EXPECT_EQ(testing::read_bytes(file()).size(), text.size() + 20);
}

TEST_F(StoreOpen, EveryGbkCharacterIsReadAndWrittenBackAsItWas) {
  // The euro sign's single byte, pairs with a trail below 0x80, a private-use
  // pair and a full-width mark.
  const std::string text =
      "{\"Total_number_of_guesses\":0,\"Vocabulary_database\":[{\"Name\":\"x\",\"Meaning\":"
      "\"\x80\x81\x40\x81\x7E\xFE\x4F\xA3\xA1\"}]}";
  put_file(text);
  vocab_access();
  EXPECT_TRUE(ui_.box_log().empty());
  EXPECT_EQ(vocab_access({.save_file = true}), kTrue);
  EXPECT_EQ(testing::read_bytes(file()), text);
}

// A statistics prompt that comes before start-up gets what it asked for; the
// start-up call that follows is a harmless read.
TEST_F(StoreOpen, TheFirstCallAlsoDoesWhatItWasAskedFor) {
  EXPECT_EQ(vocab_access({.total = 1}), "0");
  EXPECT_EQ(vocab_access(), "");
  EXPECT_EQ(vocab_access({.key = "Name", .index = 2}), "vocabulary");
}

TEST_F(StoreOpen, ACallWithSomethingToWriteOpensAndWrites) {
  EXPECT_EQ(vocab_access({.key = "last_time", .index = 1, .value = "4", .as_json = true}), "4");
  EXPECT_EQ(vocab_access({.key = "last_time", .index = 1, .as_json = true}), "4");
}

TEST_F(StoreOpen, StaleTemporariesOfADeadSaveAreRemovedOthersKept) {
  const std::string stale = dir_ + "/." + testing::kFileName + ".saving-12345";
  const std::string live = dir_ + "/." + testing::kFileName + ".saving-54321";
  const std::string mine = dir_ + "/" + testing::kFileName + ".backup";
  testing::write_bytes(stale, "half a sav");
  testing::write_bytes(live, "being written");
  testing::write_bytes(mine, "the learner's own copy");
  // A save in progress (another process) holds the lock on its temporary.
  int fd = ::open(live.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  vocab_access();
  ::close(fd);
  EXPECT_EQ(testing::dir_names(dir_),
            (std::set<std::string>{testing::kFileName, "." + testing::kFileName + ".saving-54321",
                                   testing::kFileName + ".backup"}));
}

// ---------------------------------------------------------------- unreadable files

struct BrokenCase {
  const char* what;
  std::string bytes;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class StoreBrokenFile : public StoreFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(StoreBrokenFile, IsKeptAsideUnchangedAndTheBuiltinListIsDrilled) {
  const std::string bytes = GetParam().bytes;
  put_file(bytes);
  vocab_access();

  std::string aside;
  for (const auto& name : testing::dir_names(dir_)) {
    if (name.starts_with(testing::kFileName + ".broken-")) aside = dir_ + "/" + name;
  }
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(testing::read_bytes(aside), bytes);
  EXPECT_EQ(testing::dir_names(dir_).size(), 2u);

  auto boxes = ui_.box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].waited);
  EXPECT_THAT(boxes[0].text, HasSubstr(gbk::from_utf8(aside)));

  EXPECT_EQ(vocab_access({.count_words = true}), "34");
  EXPECT_EQ(testing::read_bytes(file()), builtin_vocabulary());
  vocab_access({.total = 1, .value = "3"});
  EXPECT_EQ(vocab_access({.save_file = true}), kTrue);
  EXPECT_EQ(testing::read_bytes(aside), bytes);  // later saves leave it alone too
}

std::string half_of_builtin() { return std::string(builtin_vocabulary().substr(0, 1600)); }
std::string with_bad_gbk() {
  std::string t(builtin_vocabulary());
  return t.replace(t.find("decline"), 7, "dec\x81\x20ne");  // a lead byte without its second byte
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreBrokenFile,
                         ::testing::Values(BrokenCase{"not_json", "this is not a vocabulary"},
                                           BrokenCase{"binary", std::string("\x7F"
                                                                            "ELF\x02\x01\x01\0\0\0\x03\x00\x3E\xFF\xFE",
                                                                            15)},
                                           BrokenCase{"truncated", half_of_builtin()},
                                           BrokenCase{"invalid_gbk", with_bad_gbk()},
                                           BrokenCase{"unassigned_gbk_pair", "{\"a\":\"\xA1\x40\"}"},
                                           BrokenCase{"zero_first", std::string("\0\0{\"a\":1}", 9)},
                                           BrokenCase{"null", "null"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Sets or clears the file system's "immutable" flag: such a file can be read
// but not renamed, not even by root. False where the file system has no such flag.
bool set_immutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

using StoreUnmovableFile = StoreFixture;

TEST_F(StoreUnmovableFile, IsNeverWrittenOver) {
  const std::string bytes = "{\"Vocabulary_database\":[{\"Name\":";
  put_file(bytes);
  if (!set_immutable(file(), true)) GTEST_SKIP() << "no immutable flag here";
  vocab_access();
  auto boxes = ui_.box_log();
  vocab_access({.total = 1, .value = "2"});
  const Text saved = vocab_access({.save_file = true});
  const Text count = vocab_access({.count_words = true});
  set_immutable(file(), false);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_THAT(boxes[0].text, HasSubstr(gbk::from_utf8(file())));
  EXPECT_EQ(saved, kFalse);
  EXPECT_EQ(count, "34");  // the built-in list is drilled
  EXPECT_EQ(testing::read_bytes(file()), bytes);
  EXPECT_EQ(testing::dir_names(dir_), std::set<std::string>{testing::kFileName});
  EXPECT_EQ(ui_.box_log().size(), 1u);
}

// ---------------------------------------------------------------- the modes

struct ModeCase {
  const char* what;
  VocabArgs args;
  Text result;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.what; }

class StoreModes : public StoreFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StoreModes, GiveTheirResultOnTheBuiltinList) {
  vocab_access();
  EXPECT_EQ(vocab_access(GetParam().args), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    BuiltinList, StoreModes,
    ::testing::Values(
        ModeCase{"no_arguments", {}, ""}, ModeCase{"count", {.count_words = true}, "34"},
        ModeCase{"total_read", {.total = 1}, "0"},
        ModeCase{"total_read_ignores_as_json", {.total = 1, .as_json = false}, "0"},
        ModeCase{"total_write", {.total = 1, .value = "1"}, "1"},
        ModeCase{"total_other_than_1_is_a_field_read", {.key = "Name", .total = 2}, "decline"},
        ModeCase{"name", {.key = "Name", .index = 0}, "decline"},
        ModeCase{"name_as_json", {.key = "Name", .index = 0, .as_json = true}, "\"decline\""},
        ModeCase{"occurrences", {.key = "Occurrences", .index = 0, .as_json = true}, "0"},
        ModeCase{"last_time_write", {.key = "last_time", .index = 7, .value = "5", .as_json = true}, "5"},
        ModeCase{"past_the_end_read", {.key = "Name", .index = 34}, ""},
        ModeCase{"negative_index_read", {.key = "Name", .index = -1}, ""},
        ModeCase{"missing_member", {.key = "note", .index = 3}, ""},
        ModeCase{"past_the_end_write", {.key = "Name", .index = 34, .value = "x"}, ""},
        ModeCase{"negative_index_write", {.key = "Occurrences", .index = -1, .value = "1", .as_json = true}, ""},
        ModeCase{"add_before_total", {.total = 1, .add_word = true}, "35"},
        ModeCase{"add_before_count", {.count_words = true, .add_word = true}, "35"},
        ModeCase{"save_before_all", {.total = 1, .value = "9", .save_file = true, .add_word = true}, kTrue}),
    [](const auto& info) { return std::string(info.param.what); });

using StoreWrites = StoreFixture;

TEST_F(StoreWrites, AWriteOutsideTheListChangesNothing) {
  vocab_access();
  const Text before = store_internals::document().to_text();
  vocab_access({.key = "Name", .index = 34, .value = "x"});
  vocab_access({.key = "Occurrences", .index = -1, .value = "1", .as_json = true});
  vocab_access({.key = "Occurrences", .index = 2147483647, .value = "1", .as_json = true});
  EXPECT_EQ(store_internals::document().to_text(), before);
}

TEST_F(StoreWrites, SaveTogetherWithOtherArgumentsOnlySaves) {
  vocab_access();
  EXPECT_EQ(vocab_access({.total = 1, .value = "9", .save_file = true, .add_word = true}), kTrue);
  EXPECT_EQ(vocab_access({.total = 1}), "0");
  EXPECT_EQ(vocab_access({.count_words = true}), "34");
}

TEST_F(StoreWrites, PlainTextBecomesAStringAndTheRecordKeepsItsOrder) {
  vocab_access();
  const Text meaning = "a, b; \xC4\xE3\xBA\xC3 \"q\" 'p'";  // a, b; 你好 "q" 'p'
  EXPECT_EQ(vocab_access({.key = "Meaning", .index = 1, .value = meaning}), meaning);
  EXPECT_EQ(store_internals::document().get_text(rec(1), true),
            "{\"Name\":\"guess\",\"Meaning\":\"a, b; \xC4\xE3\xBA\xC3 \\\"q\\\" 'p'\",\"Occurrences\":0,"
            "\"Number_of_guesses\":0,\"last_time\":0}");
  EXPECT_EQ(vocab_access({.key = "Name", .index = 1, .value = ""}), "");  // a supplied empty text is written
  EXPECT_EQ(store_internals::document().get_text(rec(1) + ".Name", true), "\"\"");
  vocab_access({.save_file = true});
  vocab_close();
  EXPECT_EQ(vocab_access({.key = "Meaning", .index = 1}), meaning);
}

TEST_F(StoreWrites, AddAppendsAnEmptyRecordAndLeavesTheFile) {
  vocab_access();
  EXPECT_EQ(vocab_access({.add_word = true}), "35");
  EXPECT_EQ(store_internals::document().get_text(rec(34), true),
            "{\"Name\":\"\",\"Meaning\":\"\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}");
  EXPECT_EQ(testing::read_bytes(file()), builtin_vocabulary());
  EXPECT_EQ(vocab_access({.key = "Meaning", .index = 34, .value = "m"}), "m");
}

TEST_F(StoreWrites, HandWrittenMembersAndStringCountersSurviveSaves) {
  put_file(
      "{\"Total_number_of_guesses\":4,\"Vocabulary_database\":["
      "{\"Name\":\"a\",\"note\":\"mid\",\"Meaning\":\"m\",\"Occurrences\":\"3\",\"Number_of_guesses\":0,\"last_time\":"
      "0,"
      "\"note2\":[1,{\"k\":true}]}],\"extra\":{\"v\":1}}");
  vocab_access();
  EXPECT_EQ(vocab_access({.key = "Occurrences", .index = 0, .as_json = true}), "\"3\"");
  EXPECT_EQ(text_to_int(vocab_access({.key = "Occurrences", .index = 0, .as_json = true})), 0);
  EXPECT_EQ(vocab_counters()[0].occurrences, 0);
  vocab_access({.key = "Occurrences", .index = 0, .value = "1", .as_json = true});
  vocab_access({.key = "last_time", .index = 0, .value = "5", .as_json = true});
  vocab_access({.save_file = true});
  EXPECT_EQ(testing::read_bytes(file()),
            "{\"Total_number_of_guesses\":4,\"Vocabulary_database\":["
            "{\"Name\":\"a\",\"note\":\"mid\",\"Meaning\":\"m\",\"Occurrences\":1,\"Number_of_guesses\":0,"
            "\"last_time\":5,\"note2\":[1,{\"k\":true}]}],\"extra\":{\"v\":1}}");
}

TEST_F(StoreWrites, ADocumentThatIsGoneIsRebuiltFromTheLastSavedText) {
  vocab_access();
  vocab_access({.key = "Name", .index = 0, .value = "saved"});
  vocab_access({.save_file = true});
  vocab_access({.key = "Name", .index = 1, .value = "not saved"});
  store_internals::document().destroy();
  EXPECT_EQ(vocab_access({.count_words = true}), "34");
  EXPECT_EQ(vocab_access({.key = "Name", .index = 0}), "saved");
  EXPECT_EQ(vocab_access({.key = "Name", .index = 1}), "guess");
}

// Where a gone document comes back from: the file while it holds the last
// text taken (read at the open or written by a save), the text kept in memory
// while it does not (a save that failed), and a file changed by hand since
// gives its own text rather than an older one.
TEST_F(StoreWrites, AGoneDocumentComesBackFromTheLastTextTakenWhereverItIs) {
  const std::string other = "{\"Total_number_of_guesses\":1,\"Vocabulary_database\":[{\"Name\":\"by hand\"}]}";
  struct Case {
    const char* what;
    std::function<void()> before;  // after the open and an unsaved change of word 1
    const char* word0;
    const char* word1;
    const char* count;
  };
  const Case cases[] = {
      {"opened, never saved", [] {}, "decline", "guess", "34"},
      {"saved", [] { vocab_access({.save_file = true}); }, "decline", "not saved", "34"},
      {"the file changed by hand", [&] { put_file(other); }, "by hand", "", "1"},
      {"the save failed",
       [&] {
         std::filesystem::remove(file());
         std::filesystem::create_directory(file());  // nothing can be renamed over it
         EXPECT_EQ(vocab_access({.save_file = true}), kFalse);
         std::filesystem::remove(file());
         put_file(other);
       },
       "decline", "not saved", "34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vocab_close();
    std::filesystem::remove_all(file());
    put_file(std::string(builtin_vocabulary()));
    vocab_access();
    vocab_access({.key = "Name", .index = 1, .value = "not saved"});
    c.before();
    store_internals::document().destroy();
    EXPECT_EQ(vocab_access({.count_words = true}), c.count);
    EXPECT_EQ(vocab_access({.key = "Name", .index = 0}), c.word0);
    EXPECT_EQ(vocab_access({.key = "Name", .index = 1}), c.word1);
  }
}

// ---------------------------------------------------------------- the bulk read

// What the draw reads the slow way: three field reads per record.
std::vector<WordCounters> counters_field_by_field() {
  int n = text_to_int(vocab_access({.count_words = true}));
  std::vector<WordCounters> out;
  for (int i = 0; i < n; ++i) {
    out.push_back({text_to_int(vocab_access({.key = "Occurrences", .index = i, .as_json = true})),
                   text_to_int(vocab_access({.key = "Number_of_guesses", .index = i, .as_json = true})),
                   text_to_int(vocab_access({.key = "last_time", .index = i, .as_json = true}))});
  }
  return out;
}

using StoreCounters = StoreFixture;

TEST_F(StoreCounters, AgreeWithTheFieldReadsOnAnAwkwardVocabulary) {
  put_file(
      "{\"Total_number_of_guesses\":9,\"Vocabulary_database\":["
      "{\"Name\":\"neg\",\"Occurrences\":-2,\"Number_of_guesses\":7,\"last_time\":-4},"
      "{\"Name\":\"frac\",\"Occurrences\":2.9,\"Number_of_guesses\":-0.5,\"last_time\":1e+21},"
      "{\"Name\":\"str\",\"Occurrences\":\"7\",\"Number_of_guesses\":\" 12\",\"last_time\":\"x\"},"
      "{\"Name\":\"missing\"},"
      "{\"Occurrences\":true,\"Number_of_guesses\":null,\"last_time\":{\"a\":1}},"
      "{\"Occurrences\":[3],\"Number_of_guesses\":99999999999,\"last_time\":-99999999999},"
      "5,null,\"word\",[1,2,3],"
      "{\"Occurrences\":3,\"Number_of_guesses\":4,\"last_time\":5},"
      "{\"Occurrences\":-0,\"Number_of_guesses\":2147483648,\"last_time\":-2147483648},"
      "{\"Occurrences\":3.0,\"Number_of_guesses\":1e9,\"last_time\":2147483647,\"Occurrences\":8}]}");
  vocab_access();
  std::vector<WordCounters> bulk = vocab_counters();
  EXPECT_EQ(bulk, counters_field_by_field());
  ASSERT_EQ(bulk.size(), 13u);
  EXPECT_EQ(bulk[0], (WordCounters{-2, 7, -4}));
  EXPECT_EQ(bulk[1], (WordCounters{2, 0, 1}));
  EXPECT_EQ(bulk[5], (WordCounters{0, 2147483647, -2147483647 - 1}));
  EXPECT_EQ(bulk[10], (WordCounters{3, 4, 5}));
}

// The bulk read follows every kind of change made through the store.
TEST_F(StoreCounters, FollowEveryChangeMadeThroughTheStore) {
  vocab_access();
  std::mt19937 rng(7);
  const char* keys[] = {"Occurrences", "Number_of_guesses", "last_time", "Name", ""};
  const char* values[] = {"3", "-1", "2.5", "\"4\"", "{}", "1e+21", "x", "", "{\"Occurrences\":6}"};
  for (int step = 0; step < 300; ++step) {
    int n = text_to_int(vocab_access({.count_words = true}));
    int what = static_cast<int>(rng() % 10);
    if (what == 0) {
      vocab_access({.add_word = true});
    } else if (what == 1) {
      vocab_access({.total = 1, .value = int_text(step)});
    } else {
      vocab_access({.key = keys[rng() % 5],
                    .index = static_cast<int32_t>(rng() % (n + 2)) - 1,
                    .value = values[rng() % 9],
                    .as_json = rng() % 4 != 0});
    }
    if (step % 20 == 0) {
      ASSERT_EQ(vocab_counters(), counters_field_by_field()) << "step " << step;
    }
  }
  EXPECT_EQ(vocab_counters(), counters_field_by_field());
}

// ---------------------------------------------------------------- saving

using StoreSave = StoreFixture;

TEST_F(StoreSave, FailuresAreToldOncePerRunAndEverySaveTriesAgain) {
  const std::string sub = dir_ + "/not-there-yet";
  set_data_dir(sub);
  vocab_close();
  vocab_access();  // cannot create the file: the first failure
  ASSERT_EQ(ui_.box_log().size(), 1u);
  EXPECT_FALSE(ui_.box_log()[0].waited);
  EXPECT_THAT(ui_.box_log()[0].text, HasSubstr(gbk::from_utf8(sub + "/" + testing::kFileName)));

  vocab_access({.key = "Meaning", .index = 2, .value = "kept"});
  EXPECT_EQ(vocab_access({.save_file = true}), kFalse);
  EXPECT_EQ(vocab_access({.save_file = true}), kFalse);
  EXPECT_EQ(ui_.box_log().size(), 1u);
  EXPECT_EQ(vocab_access({.key = "Meaning", .index = 2}), "kept");  // the document stays as it is

  std::filesystem::create_directory(sub);
  EXPECT_EQ(vocab_access({.save_file = true}), kTrue);
  EXPECT_EQ(testing::read_bytes(sub + "/" + testing::kFileName), store_internals::document().to_text());

  std::filesystem::remove_all(sub);
  EXPECT_EQ(vocab_access({.save_file = true}), kFalse);  // a new run of failures is told again
  EXPECT_EQ(ui_.box_log().size(), 2u);
  set_data_dir(dir_);
}

TEST_F(StoreSave, KeepsPermissionsFollowsLinksAndLeavesNoTemporary) {
  const std::string real = dir_ + "/elsewhere.json";
  testing::write_bytes(real, std::string(builtin_vocabulary()));
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, file());
  vocab_access();
  vocab_access({.total = 1, .value = "8"});
  EXPECT_EQ(vocab_access({.save_file = true}), kTrue);
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(text_to_int(testing::read_bytes(real).substr(27)), 8);
  EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
  EXPECT_EQ(testing::dir_names(dir_), (std::set<std::string>{"elsewhere.json", testing::kFileName}));
}

}  // namespace
}  // namespace vd
