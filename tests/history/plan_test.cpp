#include <gtest/gtest.h>

#include <map>

#include "history/plan.h"

namespace vd {
namespace {

Card card(double stability, int64_t last_day, int64_t due_day) {
  Card c;
  c.state = {stability, 5.0};
  c.last_day = last_day;
  c.due_day = due_day;
  return c;
}

// Today is day 100. Retrievability falls with (days since review) / stability.
const Card kDueWeak = card(2.0, 90, 95);      // 10 days on S 2: the most forgotten
const Card kDueWeak2 = card(1.0, 95, 97);     // 5 days on S 1: as forgotten as kDueWeak
const Card kDueStrong = card(50.0, 60, 100);  // 40 days on S 50
const Card kLater = card(3.0, 99, 103);       // reviewed yesterday, due in three days
const Card kLater2 = card(30.0, 99, 130);

TEST(Plan, ChoosesInItsOrder) {
  struct Case {
    const char* name;
    std::vector<const Card*> cards;
    int new_today;
    int limit;
    PlanChoice expected;
  };
  const Case cases[] = {
      {"the due word of lowest retrievability", {&kLater, &kDueStrong, &kDueWeak, nullptr}, 0, 20, {PlanKind::kDue, 2}},
      {"equal retrievability: the earlier word", {&kDueStrong, &kDueWeak2, &kDueWeak}, 0, 20, {PlanKind::kDue, 1}},
      {"due words come before new ones", {nullptr, &kDueStrong}, 0, 20, {PlanKind::kDue, 1}},
      {"then the first new word in list order", {&kLater, nullptr, &kLater2, nullptr}, 19, 20, {PlanKind::kNew, 1}},
      {"new words up to the day's limit, then ahead", {&kLater2, nullptr, &kLater}, 20, 20, {PlanKind::kAhead, 2}},
      {"a limit of none", {nullptr, &kLater2}, 0, 0, {PlanKind::kAhead, 1}},
      {"nothing reviewed, no new word allowed", {nullptr, nullptr}, 5, 5, {PlanKind::kNone, -1}},
      {"every word new", {nullptr, nullptr}, 0, 20, {PlanKind::kNew, 0}},
      {"an empty list", {}, 0, 20, {PlanKind::kNone, -1}},
  };
  for (const Case& c : cases) {
    const PlanChoice got = choose_planned(c.cards, 100, c.new_today, c.limit);
    EXPECT_EQ(got.kind, c.expected.kind) << c.name;
    EXPECT_EQ(got.index, c.expected.index) << c.name;
  }
}

// Ahead of schedule, equally forgotten words go round by their last review;
// due words of equal retrievability stay in list order.
TEST(Plan, AheadOfScheduleGoesRoundTheWordsReviewedToday) {
  Card morning = card(3.0, 100, 103), noon = card(3.0, 100, 103), evening = card(3.0, 100, 103);
  morning.last_time = 1000;
  noon.last_time = 2000;
  evening.last_time = 3000;
  EXPECT_EQ(choose_planned({&evening, &noon, &morning}, 100, 20, 20).index, 2);
  EXPECT_EQ(choose_planned({&evening, &noon}, 100, 20, 20).index, 1);
  evening.last_time = 500;  // reviewed first of the three
  EXPECT_EQ(choose_planned({&evening, &noon, &morning}, 100, 20, 20).index, 0);
  // A word forgotten more still comes first, whenever it was reviewed.
  Card older = card(3.0, 99, 103);
  older.last_time = 9000;
  EXPECT_EQ(choose_planned({&morning, &older}, 100, 20, 20).index, 1);
  // Due words of equal retrievability: list order, as the plan promises.
  Card due_late = card(2.0, 90, 95), due_early = card(2.0, 90, 95);
  due_late.last_time = 5000;
  due_early.last_time = 100;
  EXPECT_EQ(choose_planned({&due_late, &due_early}, 100, 0, 20).index, 0);
}

TEST(Plan, CountsTodaysFigures) {
  const Card today_reviewed = card(3.0, 100, 103);
  const std::vector<const Card*> cards = {&kDueWeak, &kDueStrong, &kLater, &today_reviewed, nullptr, nullptr, nullptr};
  PlanCounts n = plan_counts(cards, 100, 1, 20);
  EXPECT_EQ(n.due, 2);
  EXPECT_EQ(n.new_done, 1);
  EXPECT_EQ(n.new_left, 3);  // fewer new words left than the limit allows
  EXPECT_EQ(n.reviewed_today, 1);
  n = plan_counts(cards, 100, 19, 20);
  EXPECT_EQ(n.new_left, 1);
  n = plan_counts(cards, 100, 25, 20);  // the limit was lowered after the day's new words
  EXPECT_EQ(n.new_left, 0);
}

// The index follows the vocabulary's names and the history's new cards
// without being rebuilt for each new card.
TEST(Plan, IndexFollowsNamesAndNewCards) {
  std::map<std::string, Card> cards = {{"guess", kLater}};
  std::vector<std::string> created;
  std::vector<std::string> names = {"decline", "guess", "decline", "vocabulary"};
  int name_passes = 0;
  auto view = [&](uint64_t epoch) {
    return History::CardsView{epoch,
                              [&](const std::string& n) -> const Card* {
                                auto it = cards.find(n);
                                return it == cards.end() ? nullptr : &it->second;
                              },
                              created};
  };
  auto each_name = [&](const std::function<void(std::string_view)>& take) {
    ++name_passes;
    for (const std::string& n : names) take(n);
  };
  PlanIndex index;
  index.sync(1, view(1), each_name);
  EXPECT_EQ(index.cards(), (std::vector<const Card*>{nullptr, &cards["guess"], nullptr, nullptr}));

  cards["decline"] = kDueWeak;  // its first review
  created.push_back("decline");
  index.sync(1, view(1), each_name);
  EXPECT_EQ(index.cards(), (std::vector<const Card*>{&cards["decline"], &cards["guess"], &cards["decline"], nullptr}));
  EXPECT_EQ(name_passes, 1);

  names[3] = "guess";  // the word list changed a name
  index.sync(2, view(1), each_name);
  EXPECT_EQ(index.cards()[3], &cards["guess"]);
  EXPECT_EQ(index.name(3), "guess");
  EXPECT_EQ(name_passes, 2);

  cards.erase("guess");  // the history was opened anew
  created.clear();
  index.sync(2, view(2), each_name);
  EXPECT_EQ(index.cards()[1], nullptr);
  EXPECT_EQ(name_passes, 3);
}

}  // namespace
}  // namespace vd
