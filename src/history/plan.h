// The study plan's draw: which word comes next when the plan is on.
//   1. a word due today or earlier, the one with the lowest retrievability now
//      (ties in list order);
//   2. else a new word (never reviewed), in list order, while fewer than the
//      day's limit of new words have had their first review today;
//   3. else ahead of schedule: the reviewed word with the lowest retrievability
//      now; of equals, the one reviewed longest ago (then list order).
// Retrievability falls as the days since the last review grow against the
// stability, the same curve for every word, so "lowest" is "the largest
// elapsed / stability", and no power is taken per word.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/history.h"

namespace vd {

enum class PlanKind { kDue, kNew, kAhead, kNone };

struct PlanChoice {
  PlanKind kind = PlanKind::kNone;
  int32_t index = -1;
};

// What a draw needs of the cards, gathered in one pass over them.
struct PlanScan {
  int32_t weakest_due = -1;  // the due word of lowest retrievability (first in list order on ties)
  int32_t first_new = -1;    // the first word never reviewed
  int32_t weakest = -1;      // the reviewed word of lowest retrievability
  int due = 0;               // words due today or earlier
  int reviewed_today = 0;
  int never = 0;  // words never reviewed
};
// `cards[i]` is the card of the vocabulary's word i (null: never reviewed).
PlanScan scan_plan(const std::vector<const Card*>& cards, int64_t today);

PlanChoice choose_planned(const PlanScan& scan, int new_today, int new_per_day);
PlanChoice choose_planned(const std::vector<const Card*>& cards, int64_t today, int new_today, int new_per_day);

// Today's figures of the plan.
struct PlanCounts {
  int due = 0;       // words due today or earlier
  int new_done = 0;  // new words that had their first review today
  int new_left = 0;  // new words still to come today
  int reviewed_today = 0;
};
PlanCounts plan_counts(const PlanScan& scan, int new_today, int new_per_day);
PlanCounts plan_counts(const std::vector<const Card*>& cards, int64_t today, int new_today, int new_per_day);

// The vocabulary's words matched with their cards, kept between draws: made
// again only when the vocabulary's names changed (`names_generation`) or the
// history was opened again; a word that gets its first card is looked up by
// its name alone. Use it inside History::with_cards.
class PlanIndex {
 public:
  PlanIndex() = default;
  // Not copied: the look-up of words without a card views the names it holds.
  PlanIndex(const PlanIndex&) = delete;
  PlanIndex& operator=(const PlanIndex&) = delete;
  PlanIndex(PlanIndex&&) = default;
  PlanIndex& operator=(PlanIndex&&) = default;

  // `each_name` hands every name of the vocabulary, in list order, to its
  // argument (UTF-8).
  void sync(uint64_t names_generation, const History::CardsView& cards,
            const std::function<void(const std::function<void(std::string_view)>&)>& each_name);
  const std::vector<const Card*>& cards() const { return cards_; }
  const std::string& name(int32_t index) const { return names_[static_cast<std::size_t>(index)]; }

 private:
  bool synced_ = false;
  uint64_t generation_ = 0;
  uint64_t epoch_ = 0;
  std::size_t created_seen_ = 0;
  std::vector<std::string> names_;
  std::vector<const Card*> cards_;
  // The words without a card: name -> its first index; next_same_[i] is the
  // next index of the same name (-1 for none).
  std::unordered_map<std::string_view, int32_t> without_card_;
  std::vector<int32_t> next_same_;
};

}  // namespace vd
