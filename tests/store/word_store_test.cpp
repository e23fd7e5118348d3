// The typed view of the vocabulary: each operation against what the store's
// own routine reads back, and against the file's bytes.
#include "store/word_store.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "store/store_fixture.h"

namespace vd {
namespace {

using testing::StoreFixture;

class WordStoreTest : public StoreFixture {};

TEST_F(WordStoreTest, ReadsTheRecordsOfTheFile) {
  put_file(
      "{\"Total_number_of_guesses\":12,\"Vocabulary_database\":["
      "{\"Name\":\"decline\",\"Meaning\":\"x\",\"Occurrences\":3,\"Number_of_guesses\":7,\"last_time\":11},"
      "{\"Name\":\"ice cream\",\"Meaning\":\"\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}]}");
  WordStore store = words();
  EXPECT_EQ(store.size(), 2);
  EXPECT_EQ(store.draw_count(), 12);
  EXPECT_EQ(store.word(0), (Word{"decline", "x", {3, 7, 11}}));
  EXPECT_EQ(store.word(1), (Word{"ice cream", "", {0, 0, 0}}));
  EXPECT_EQ(store.counters(), (std::vector<WordCounters>{{3, 7, 11}, {0, 0, 0}}));
  // An index that names no record reads as an empty word.
  EXPECT_EQ(store.word(2), Word{});
  EXPECT_EQ(store.word(-1), Word{});
}

TEST_F(WordStoreTest, ChangesReachTheFileAsTheStoreWritesThem) {
  WordStore store = words();
  store.set_draw_count(5);
  store.record_draw(1, 5);
  store.record_draw(1, 6);
  store.add_attempts(1, 4);
  EXPECT_EQ(store.set_name(2, "vocabularies"), "vocabularies");
  EXPECT_EQ(store.set_meaning(2, gbk::from_utf8("词汇表")), gbk::from_utf8("词汇表"));
  EXPECT_EQ(store.add_empty(), 35);
  // A change to a record that does not exist changes nothing.
  store.record_draw(99, 7);
  store.add_attempts(-1, 3);
  EXPECT_EQ(store.size(), 35);
  ASSERT_TRUE(store.save());

  const std::string saved = testing::read_bytes(file());
  EXPECT_EQ(saved.rfind("{\"Total_number_of_guesses\":5,", 0), 0u);
  EXPECT_NE(saved.find("{\"Name\":\"guess\",\"Meaning\":\"" + gbk::from_utf8("猜") +
                       "\",\"Occurrences\":2,\"Number_of_guesses\":4,\"last_time\":6}"),
            std::string::npos);
  EXPECT_NE(saved.find("{\"Name\":\"vocabularies\",\"Meaning\":\"" + gbk::from_utf8("词汇表") + "\","),
            std::string::npos);
  EXPECT_TRUE(
      saved.ends_with(",{\"Name\":\"\",\"Meaning\":\"\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}]}"));
  EXPECT_EQ(words().word(1).counters, (WordCounters{2, 4, 6}));
}

// Each read-and-write operation is one piece of work, and with_words makes
// several one: no increment is lost between threads.
TEST_F(WordStoreTest, CompoundOperationsLoseNothingBetweenThreads) {
  constexpr int kThreads = 4, kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) {
        words().add_attempts(0, 1);
        with_words([](WordStore& store) {
          const int32_t draw = store.draw_count() + 1;
          store.set_draw_count(draw);
          store.record_draw(3, draw);
        });
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const Word w0 = words().word(0), w3 = words().word(3);
  EXPECT_EQ(w0.counters.guesses, kThreads * kRounds);
  EXPECT_EQ(w3.counters.occurrences, kThreads * kRounds);
  EXPECT_EQ(words().draw_count(), kThreads * kRounds);
  EXPECT_EQ(w3.counters.last_time, kThreads * kRounds);
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// Names and meanings in UTF-8 keep every character, also those without a
// GBK form, which the file holds as \u escapes.
TEST_F(WordStoreTest, TextsInUtf8KeepEveryCharacter) {
  WordStore store = words();
  EXPECT_EQ(store.append_words({{"naïve", "天真的 😀"}, {"ice cream", ""}}), 36);
  EXPECT_TRUE(store.set_meaning_utf8(1, "猜；猜测 ✓"));
  EXPECT_FALSE(store.set_meaning_utf8(36, "no such record"));
  EXPECT_FALSE(store.set_meaning_utf8(-1, "no such record"));
  ASSERT_TRUE(store.save());
  const std::string saved = testing::read_bytes(file());
  EXPECT_NE(saved.find("{\"Name\":\"na\\u00efve\",\"Meaning\":\"" + gbk::from_utf8("天真的 ") +
                       "\\ud83d\\ude00\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}"),
            std::string::npos)
      << saved;

  vocab_close();
  const std::vector<WordText> texts = words().texts_utf8();
  ASSERT_EQ(texts.size(), 36u);
  EXPECT_EQ(texts[0], (WordText{"decline", "衰退"}));
  EXPECT_EQ(texts[1], (WordText{"guess", "猜；猜测 ✓"}));
  EXPECT_EQ(texts[34], (WordText{"naïve", "天真的 😀"}));
  EXPECT_EQ(texts[35], (WordText{"ice cream", ""}));
  EXPECT_EQ(words().counters().size(), 36u);
  EXPECT_EQ(words().word(35), (Word{"ice cream", "", {0, 0, 0}}));
}

// The names handed over one by one, and the meanings read one at a time, are
// those of the bulk read, whatever the records hold.
TEST_F(WordStoreTest, NamesAndMeaningsOneByOneAreThoseOfTheBulkRead) {
  put_file(
      "{\"Total_number_of_guesses\":0,\"Vocabulary_database\":["
      "{\"Name\":\"cat\",\"Meaning\":\"\xC3\xA8\"},5,{\"Meaning\":\"no name\"},{\"Name\":12,\"Meaning\":true},"
      "{\"Name\":\"na\\u00efve \\ud83d\\ude00\",\"Meaning\":\"\\u05d0\"},{\"Name\":\"a name longer than fourteen\"}]}");
  ASSERT_EQ(words().append_words({{"ice cream", "雪糕 😀"}}), 7);
  const std::vector<WordText> texts = words().texts_utf8();
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[4], (WordText{"naïve 😀", "א"}));
  std::vector<WordText> one_by_one;
  with_words([&](WordStore& store) {
    store.each_name_utf8([&](int32_t index, std::string_view name) {
      EXPECT_EQ(index, static_cast<int32_t>(one_by_one.size()));
      one_by_one.push_back({std::string(name), store.meaning_utf8(index)});
    });
  });
  EXPECT_EQ(one_by_one, texts);
  EXPECT_EQ(words().meaning_utf8(7), "");
  EXPECT_EQ(words().meaning_utf8(-1), "");
}

TEST_F(WordStoreTest, AppendingMakesTheWordListWhenTheFileHasNone) {
  put_file("{\"Total_number_of_guesses\":4,\"note\":1}");
  EXPECT_EQ(words().append_words({{"cat", "猫"}}), 1);
  EXPECT_EQ(words().texts_utf8(), (std::vector<WordText>{{"cat", "猫"}}));
  EXPECT_EQ(words().counters(), (std::vector<WordCounters>{{}}));
  // A document whose root holds no members to add cannot take words.
  vocab_close();
  put_file("[1,2]");
  EXPECT_EQ(words().append_words({{"cat", "猫"}}), -1);
}

}  // namespace
}  // namespace vd
