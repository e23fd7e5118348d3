#include "history/plan.h"

#include <algorithm>

namespace vd {

PlanScan scan_plan(const std::vector<const Card*>& cards, int64_t today) {
  // "Weaker" is the larger elapsed / stability, compared without dividing:
  // e * best_s > best_e * s.
  PlanScan out;
  double due_e = 0, due_s = 1, any_e = 0, any_s = 1;
  int64_t any_t = 0;
  const int32_t n = static_cast<int32_t>(cards.size());
  for (int32_t i = 0; i < n; ++i) {
    const Card* c = cards[static_cast<std::size_t>(i)];
    if (!c) {
      if (out.never++ == 0) out.first_new = i;
      continue;
    }
    const double e = static_cast<double>(today - c->last_day), s = c->state.stability;
    // Whether a word is due is as good as random from one to the next: the
    // tests below take no branch on it but the rare one of a weaker word.
    const bool due = c->due_day <= today;
    out.due += due;
    out.reviewed_today += c->last_day == today;
    if (due & ((out.weakest_due < 0) | (e * due_s > due_e * s))) {
      out.weakest_due = i;
      due_e = e;
      due_s = s;
    }
    // Ahead of schedule, words equally forgotten by the day count (all those
    // reviewed today, say) come in the order they were last reviewed, so
    // that the practice goes round them instead of repeating the first.
    const double lhs = e * any_s, rhs = any_e * s;
    if ((out.weakest < 0) | (lhs > rhs) | ((lhs == rhs) & (c->last_time < any_t))) {
      out.weakest = i;
      any_e = e;
      any_s = s;
      any_t = c->last_time;
    }
  }
  return out;
}

PlanChoice choose_planned(const PlanScan& scan, int new_today, int new_per_day) {
  if (scan.weakest_due >= 0) return {PlanKind::kDue, scan.weakest_due};
  if (new_today < new_per_day && scan.first_new >= 0) return {PlanKind::kNew, scan.first_new};
  if (scan.weakest >= 0) return {PlanKind::kAhead, scan.weakest};
  return {};
}

PlanChoice choose_planned(const std::vector<const Card*>& cards, int64_t today, int new_today, int new_per_day) {
  return choose_planned(scan_plan(cards, today), new_today, new_per_day);
}

PlanCounts plan_counts(const PlanScan& scan, int new_today, int new_per_day) {
  PlanCounts n;
  n.due = scan.due;
  n.reviewed_today = scan.reviewed_today;
  n.new_done = new_today;
  n.new_left = std::max(0, std::min(new_per_day - new_today, scan.never));
  return n;
}

PlanCounts plan_counts(const std::vector<const Card*>& cards, int64_t today, int new_today, int new_per_day) {
  return plan_counts(scan_plan(cards, today), new_today, new_per_day);
}

void PlanIndex::sync(uint64_t names_generation, const History::CardsView& view,
                     const std::function<void(const std::function<void(std::string_view)>&)>& each_name) {
  if (!synced_ || names_generation != generation_ || view.epoch != epoch_ || view.created.size() < created_seen_) {
    synced_ = true;
    generation_ = names_generation;
    epoch_ = view.epoch;
    created_seen_ = view.created.size();
    without_card_.clear();  // views the names below
    names_.clear();
    each_name([&](std::string_view name) { names_.emplace_back(name); });
    const int32_t n = static_cast<int32_t>(names_.size());
    cards_.assign(names_.size(), nullptr);
    std::size_t missing = 0;
    for (int32_t i = 0; i < n; ++i) {
      const Card* card = view.find(names_[static_cast<std::size_t>(i)]);
      cards_[static_cast<std::size_t>(i)] = card;
      missing += card == nullptr;
    }
    without_card_.reserve(missing);
    next_same_.assign(names_.size(), -1);
    for (int32_t i = n - 1; i >= 0; --i) {  // from the end, so each name's chain runs in list order
      if (cards_[static_cast<std::size_t>(i)]) continue;
      auto [it, fresh] = without_card_.try_emplace(names_[static_cast<std::size_t>(i)], i);
      if (!fresh) {
        next_same_[static_cast<std::size_t>(i)] = it->second;
        it->second = i;
      }
    }
    return;
  }
  for (; created_seen_ < view.created.size(); ++created_seen_) {
    const std::string& name = view.created[created_seen_];
    auto it = without_card_.find(name);
    if (it == without_card_.end()) continue;
    const Card* card = view.find(name);
    for (int32_t i = it->second; i >= 0; i = next_same_[static_cast<std::size_t>(i)])
      cards_[static_cast<std::size_t>(i)] = card;
    without_card_.erase(it);
  }
}

}  // namespace vd
