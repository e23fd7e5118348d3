#include "drill/next_word.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/shared_state.h"
#include "store/store_fixture.h"
#include "store/vocab_store.h"
#include "text/texts.h"

namespace vd {
namespace {

using testing::StoreFixture;

const Text kLetters = texts().letter_count;  // "\r\n字母数："

int32_t counter(const char* key, int32_t index) {
  return text_to_int(vocab_access({.key = key, .index = index, .as_json = true}));
}
int32_t total() { return text_to_int(vocab_access({.total = 1})); }

// A vocabulary file text: the draw counter and records given as the JSON
// texts of their three counters.
struct Rec {
  std::string o, g, l;
};
std::string vocab_text(int32_t draws, const std::vector<Rec>& recs) {
  std::string t = "{\"Total_number_of_guesses\":" + int_text(draws) + ",\"Vocabulary_database\":[";
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (i) t += ",";
    t += "{\"Name\":\"w" + int_text(static_cast<int64_t>(i)) + "\",\"Meaning\":\"m" +
         int_text(static_cast<int64_t>(i)) + "\",\"Occurrences\":" + recs[i].o + ",\"Number_of_guesses\":" + recs[i].g +
         ",\"last_time\":" + recs[i].l + "}";
  }
  return t + "]}";
}

// The draw as it reads without any bulk access: three field reads per word,
// straight from the store.
int32_t literal_choice() {
  const double d = trunc_to_int32(total() + 1.0);
  const int32_t n = text_to_int(vocab_access({.count_words = true}));
  int32_t chosen = g_current_index;
  int32_t best = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t o = counter("Occurrences", i);
    if (o == 0) return i;
    int32_t a = trunc_to_int32(o * 1.5);
    int32_t b = trunc_to_int32(counter("Number_of_guesses", i) / static_cast<double>(a));
    int32_t s = trunc_to_int32((d - counter("last_time", i)) * b);
    if (s > best) {
      best = s;
      chosen = i;
    }
  }
  return chosen;
}

using NextWord = StoreFixture;

TEST_F(NextWord, AFreshListIsDrawnInListOrder) {
  vocab_access();
  ui_.result = "old answers";
  pick_next_word();
  EXPECT_EQ(ui_.result_text(), "");
  EXPECT_EQ(g_current_index, 0);
  EXPECT_EQ(g_current_word.get(), "decline");
  EXPECT_EQ(g_current_meaning.get(), gbk::from_utf8("衰退"));
  EXPECT_EQ(ui_.label(), gbk::from_utf8("衰退") + kLetters + "7");
  EXPECT_EQ(total(), 1);
  EXPECT_EQ(counter("Occurrences", 0), 1);
  EXPECT_EQ(counter("last_time", 0), 1);

  vocab_access({.save_file = true});
  std::string expected(builtin_vocabulary());
  expected.replace(expected.find("\"Total_number_of_guesses\":0"), 27, "\"Total_number_of_guesses\":1");
  expected.replace(expected.find("\"Occurrences\":0"), 15, "\"Occurrences\":1");
  expected.replace(expected.find("\"last_time\":0"), 13, "\"last_time\":1");
  EXPECT_EQ(testing::read_bytes(file()), expected);

  for (int32_t i = 1; i < 34; ++i) {
    pick_next_word();
    ASSERT_EQ(g_current_index, i);
    EXPECT_EQ(counter("last_time", i), i + 1);
  }
  EXPECT_EQ(g_current_word.get(), "delete");
  EXPECT_EQ(ui_.label(), gbk::from_utf8("删除") + kLetters + "6");
}

TEST_F(NextWord, AnAddedWordIsDrawnWithAnEmptyPrompt) {
  put_file(vocab_text(3, {{"1", "5", "1"}}));
  vocab_access({.add_word = true});
  pick_next_word();
  EXPECT_EQ(g_current_index, 1);
  EXPECT_EQ(ui_.label(), kLetters + "0");
}

// The prompt counts what the learner types: a phrase's letters.
TEST_F(NextWord, APhrasesLetterCountLeavesOutItsSpaces) {
  put_file(
      "{\"Total_number_of_guesses\":0,\"Vocabulary_database\":["
      "{\"Name\":\"a great deal\",\"Meaning\":\"m\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}]}");
  pick_next_word();
  EXPECT_EQ(g_current_word.get(), "a great deal");
  EXPECT_EQ(ui_.label(), "m" + kLetters + "10");
}

TEST_F(NextWord, AnEmptyListStillAdvancesTheCounter) {
  put_file("{\"Total_number_of_guesses\":5,\"Vocabulary_database\":[]}");
  g_current_index = 0;
  pick_next_word();
  EXPECT_EQ(total(), 6);
  EXPECT_EQ(g_current_index, 0);
  EXPECT_EQ(g_current_word.get(), "");
  EXPECT_EQ(ui_.label(), kLetters + "0");
  EXPECT_EQ(vocab_access({.count_words = true}), "0");
}

struct ScoreCase {
  const char* what;
  std::vector<Rec> recs;  // the draw counter is 9 before the draw, so D = 10
  int32_t previous;
  int32_t expected;
};
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.what; }

class NextWordScores : public StoreFixture, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(NextWordScores, ChooseTheWordWithTheHighestScore) {
  const ScoreCase& c = GetParam();
  put_file(vocab_text(9, c.recs));
  g_current_index = c.previous;
  ui_.result = "x";
  const int32_t seen = counter("Occurrences", c.expected);
  pick_next_word();
  EXPECT_EQ(g_current_index, c.expected);
  EXPECT_EQ(g_current_word.get(), "w" + int_text(c.expected));
  EXPECT_EQ(ui_.label(), "m" + int_text(c.expected) + kLetters + "2");
  EXPECT_EQ(ui_.result_text(), "");
  EXPECT_EQ(total(), 10);
  EXPECT_EQ(counter("Occurrences", c.expected), seen + 1);
  EXPECT_EQ(vocab_access({.key = "Occurrences", .index = c.expected, .as_json = true}), int_text(seen + 1));
  EXPECT_EQ(counter("last_time", c.expected), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextWordScores,
    ::testing::Values(
        // a = 3, b = 7 / 3 = 2, s = (10 - 4) * 2 = 12 against a = 1, b = 1, s = 1
        ScoreCase{"worked_example", {{"1", "1", "9"}, {"2", "7", "4"}}, 0, 1},
        ScoreCase{"tie_goes_to_the_earlier_word", {{"1", "1", "9"}, {"2", "7", "4"}, {"2", "7", "4"}}, 0, 1},
        ScoreCase{"never_drawn_comes_first", {{"2", "7", "4"}, {"0", "0", "0"}, {"0", "0", "0"}}, 0, 1},
        ScoreCase{"string_counter_counts_as_never_drawn", {{"2", "7", "4"}, {"\"3\"", "5", "5"}}, 0, 1},
        ScoreCase{"all_b_zero_keeps_the_previous_word", {{"2", "2", "1"}, {"3", "3", "2"}, {"5", "5", "3"}}, 2, 2},
        ScoreCase{"no_score_above_zero_with_nothing_before", {{"2", "2", "1"}, {"4", "5", "2"}}, 0, 0},
        // o = -2: a = -3, b = 7 / -3 truncates to -2; with last_time 20, s = (10 - 20) * -2 = 20,
        // below the rival's 25 (rounding down to -3 would give 30 and win)
        ScoreCase{"negative_occurrences", {{"1", "5", "5"}, {"-2", "7", "20"}}, 1, 0},
        ScoreCase{"negative_occurrences_score", {{"2", "7", "4"}, {"-2", "7", "20"}}, 0, 1},
        ScoreCase{"negative_b_scores_below_zero", {{"-2", "7", "4"}, {"1", "1", "6"}}, 0, 1},
        // o = 1.5 reads as 1: a = 1, b = 3, s = 6 beats s = 4 (it would be 2 with a = 2)
        ScoreCase{"fractional_counters_truncate", {{"1", "1", "6"}, {"1.5", "3", "8"}}, 0, 1},
        ScoreCase{
            "huge_score_saturates", {{"1", "1", "9"}, {"2", "7", "-2000000000"}, {"2", "7", "-2100000000"}}, 0, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// The draw over the store's bulk read picks what three field reads per word
// pick, through awkward counters, the judge's writes and added words.
TEST_F(NextWord, PicksWhatTheFieldByFieldDrawPicks) {
  std::mt19937 rng(2024);
  auto pick = [&](std::initializer_list<const char*> options) {
    return std::string(options.begin()[rng() % options.size()]);
  };
  std::vector<Rec> recs;
  for (int i = 0; i < 40; ++i) {
    recs.push_back({pick({"1", "2", "3", "5", "8", "-1", "2.7", "1", "4"}),
                    pick({"0", "1", "4", "9", "15", "30", "-3", "6.5", "\"7\""}),
                    pick({"0", "3", "10", "25", "-5", "40", "1e+3"})});
  }
  put_file(vocab_text(40, recs));
  for (int draw = 0; draw < 200; ++draw) {
    const int32_t expected = literal_choice();
    pick_next_word();
    ASSERT_EQ(g_current_index, expected) << "draw " << draw;
    // The judge adds the attempts of the found word; now and then a word is added.
    const int32_t i = g_current_index;
    vocab_access({.key = "Number_of_guesses",
                  .index = i,
                  .value = int_text(counter("Number_of_guesses", i) + static_cast<int32_t>(rng() % 6)),
                  .as_json = true});
    if (rng() % 25 == 0) vocab_access({.add_word = true});
  }
}

// Draws on several threads beside other store calls: every draw counts once.
TEST_F(NextWord, ConcurrentDrawsLoseNoCount) {
  vocab_access();
  constexpr int kDrawThreads = 4, kDraws = 150, kOtherThreads = 3, kCalls = 600;
  std::atomic<int> guesses_added{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kDrawThreads; ++t) {
    threads.emplace_back([] {
      for (int k = 0; k < kDraws; ++k) pick_next_word();
    });
  }
  for (int t = 0; t < kOtherThreads; ++t) {
    threads.emplace_back([t, &guesses_added] {
      for (int k = 0; k < kCalls; ++k) {
        const int32_t i = (k * 7 + t) % 34;
        switch (k % 5) {
          case 0:
            vocab_access({.key = "Name", .index = i});
            break;
          case 1:
            vocab_access({.total = 1});
            break;
          case 2:
            vocab_access({.count_words = true});
            break;
          case 3:  // a word finished now and then
            vocab_access(k % 100 == 3 ? VocabArgs{.save_file = true} : VocabArgs{.key = "Meaning", .index = i});
            break;
          case 4:  // the judge's read and write, made as one piece of store work
            with_vocab_session([&](VocabSession& s) {
              int32_t g = text_to_int(s.access({.key = "Number_of_guesses", .index = i, .as_json = true}));
              s.access({.key = "Number_of_guesses", .index = i, .value = int_text(g + 2), .as_json = true});
            });
            guesses_added += 2;
            break;
        }
        (void)g_current_word.get();
      }
    });
  }
  for (auto& th : threads) th.join();

  EXPECT_EQ(total(), kDrawThreads * kDraws);
  int64_t occurrences = 0, guesses = 0;
  for (const WordCounters& c : vocab_counters()) {
    occurrences += c.occurrences;
    guesses += c.guesses;
  }
  EXPECT_EQ(occurrences, kDrawThreads * kDraws);
  EXPECT_EQ(guesses, guesses_added.load());
  EXPECT_EQ(vocab_counters().size(), 34u);
}

}  // namespace
}  // namespace vd
