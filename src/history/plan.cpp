#include "history/plan.h"

namespace vd {
namespace {

// a is forgotten more than b: elapsed_a / S_a > elapsed_b / S_b, without dividing.
bool weaker(const Card& a, const Card& b, int64_t today) {
  const double ea = static_cast<double>(today - a.last_day), eb = static_cast<double>(today - b.last_day);
  return ea * b.state.stability > eb * a.state.stability;
}

int32_t weakest(const std::vector<const Card*>& cards, int64_t today, bool due_only) {
  int32_t best = -1;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Card* c = cards[i];
    if (!c || (due_only && c->due_day > today)) continue;
    if (best < 0 || weaker(*c, *cards[static_cast<std::size_t>(best)], today)) best = static_cast<int32_t>(i);
  }
  return best;
}

}  // namespace

PlanChoice choose_planned(const std::vector<const Card*>& cards, int64_t today, int new_today, int new_per_day) {
  if (int32_t due = weakest(cards, today, true); due >= 0) return {PlanKind::kDue, due};
  if (new_today < new_per_day) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (!cards[i]) return {PlanKind::kNew, static_cast<int32_t>(i)};
    }
  }
  if (int32_t ahead = weakest(cards, today, false); ahead >= 0) return {PlanKind::kAhead, ahead};
  return {};
}

PlanCounts plan_counts(const std::vector<const Card*>& cards, int64_t today, int new_today, int new_per_day) {
  PlanCounts n;
  int never = 0;
  for (const Card* c : cards) {
    if (!c) {
      ++never;
    } else {
      if (c->due_day <= today) ++n.due;
      if (c->last_day == today) ++n.reviewed_today;
    }
  }
  n.new_done = new_today;
  n.new_left = std::max(0, std::min(new_per_day - new_today, never));
  return n;
}

void PlanIndex::sync(uint64_t names_generation, const History::CardsView& view,
                     const std::function<void(const std::function<void(std::string_view)>&)>& each_name) {
  if (!synced_ || names_generation != generation_ || view.epoch != epoch_ || view.created.size() < created_seen_) {
    synced_ = true;
    generation_ = names_generation;
    epoch_ = view.epoch;
    created_seen_ = view.created.size();
    names_.clear();
    each_name([&](std::string_view name) { names_.emplace_back(name); });
    cards_.assign(names_.size(), nullptr);
    without_card_.clear();
    for (std::size_t i = 0; i < names_.size(); ++i) {
      cards_[i] = view.find(names_[i]);
      if (!cards_[i]) without_card_.emplace(names_[i], static_cast<int32_t>(i));
    }
    return;
  }
  for (; created_seen_ < view.created.size(); ++created_seen_) {
    const std::string& name = view.created[created_seen_];
    auto [first, last] = without_card_.equal_range(name);
    if (first == last) continue;
    const Card* card = view.find(name);
    for (auto it = first; it != last; ++it) cards_[static_cast<std::size_t>(it->second)] = card;
    without_card_.erase(first, last);
  }
}

}  // namespace vd
