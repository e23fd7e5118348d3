#include "drill/study.h"

#include <deque>
#include <mutex>

#include "core/clock.h"
#include "core/ui.h"
#include "drill/check_answer.h"
#include "history/history.h"
#include "history/plan.h"
#include "memory/days.h"
#include "text/texts.h"

namespace vd {
namespace {

struct StudyState {
  std::mutex mutex;
  int64_t drawn_at = 0;
  Text first_answer;
  int32_t found_answers = 0;
  // The error-word run: the names still to be found at the first answer, the
  // next one first.
  bool run_active = false;
  std::deque<std::string> run_queue;
  std::string run_current;
  int64_t plan_done_told_day = -1;
};
StudyState g_study;

// Matched with the vocabulary's names; used only inside the store's work and
// the history's lock, which the draw holds.
PlanIndex g_plan_index;

std::string utf8_of(const Text& gbk_text) { return gbk::to_utf8(gbk_text); }

int64_t today() { return memory::learning_day_local(clock().utc_seconds()); }

// Runs f(index, settings) with the plan index in step with the vocabulary,
// inside the store's work.
template <class F>
void with_plan_index(WordStore& store, F&& f) {
  const uint64_t generation = store.names_generation();
  history().with_cards([&](const History::CardsView& view) {
    g_plan_index.sync(generation, view, [&](const std::function<void(std::string_view)>& take) {
      store.each_name_utf8([&](int32_t, std::string_view name) { take(name); });
    });
    f(g_plan_index);
  });
}

Text counts_line(const PlanCounts& n, int new_per_day) {
  return texts().plan_status + int_text(n.due) + texts().plan_status_new + int_text(n.new_done) + "/" +
         int_text(new_per_day) + "\r\n";
}

// The pattern with %1, %2, ... replaced by the numbers (no GBK trail byte is '%').
Text format(const Text& pattern, std::initializer_list<long long> args) {
  Text out = pattern;
  int n = 1;
  for (long long a : args) {
    const Text mark = "%" + std::to_string(n++);
    for (std::size_t at; (at = out.find(mark)) != Text::npos;) out.replace(at, mark.size(), std::to_string(a));
  }
  return out;
}

// The run's next word: the first of its queue that the vocabulary holds.
std::optional<int32_t> run_choice(const PlanIndex& index, Text* status) {
  std::lock_guard lock(g_study.mutex);
  if (!g_study.run_active) return std::nullopt;
  const std::vector<const Card*>& cards = index.cards();
  for (std::size_t tries = g_study.run_queue.size(); tries > 0; --tries) {
    const std::string& name = g_study.run_queue.front();
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (index.name(static_cast<int32_t>(i)) == name) {
        g_study.run_current = name;
        *status = format(texts().error_drill_left, {static_cast<long long>(g_study.run_queue.size())}) + "\r\n";
        return static_cast<int32_t>(i);
      }
    }
    g_study.run_queue.pop_front();  // renamed or gone from the list since
  }
  g_study.run_active = false;
  g_study.run_current.clear();
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> study_choice(WordStore& store, Text* status) {
  bool run;
  {
    std::lock_guard lock(g_study.mutex);
    run = g_study.run_active;
  }
  const PlanSettings settings = history().settings();
  const bool plan = settings.on && history().status() == HistoryStatus::kRecording;
  if (!run && !plan) return std::nullopt;

  std::optional<int32_t> chosen;
  with_plan_index(store, [&](const PlanIndex& index) {
    if (run) chosen = run_choice(index, status);
    if (chosen || !plan) return;
    const int64_t day = today();
    const int new_today = history().new_words_on(day);
    const PlanScan scan = scan_plan(index.cards(), day);
    const PlanChoice choice = choose_planned(scan, new_today, settings.new_per_day);
    const PlanCounts counts = plan_counts(scan, new_today, settings.new_per_day);
    if (choice.kind == PlanKind::kNone) return;  // nothing reviewed and no new word allowed
    chosen = choice.index;
    if (choice.kind == PlanKind::kAhead) {
      std::lock_guard lock(g_study.mutex);
      if (g_study.plan_done_told_day != day) {
        g_study.plan_done_told_day = day;
        *status = format(texts().plan_done, {counts.reviewed_today, counts.new_done}) + "\r\n";
        return;
      }
    }
    *status = counts_line(counts, settings.new_per_day);
  });
  return chosen;
}

void study_note_draw(const Text&) {
  std::lock_guard lock(g_study.mutex);
  g_study.drawn_at = clock().utc_seconds();
  g_study.first_answer.clear();
  g_study.found_answers = 0;
}

void study_note_answer(const Text& answer, int32_t attempts_before) {
  if (attempts_before != 0) return;
  std::lock_guard lock(g_study.mutex);
  g_study.first_answer = answer;
}

void study_note_found(int32_t answers) {
  std::lock_guard lock(g_study.mutex);
  g_study.found_answers = answers;
}

void study_word_finished(const Text& name) {
  FinishedWord w;
  w.time = clock().utc_seconds();
  w.word = utf8_of(name);
  w.word_letters = word_letters(name);
  {
    std::lock_guard lock(g_study.mutex);
    w.drawn = g_study.drawn_at ? g_study.drawn_at : w.time;
    w.first_answer = g_study.first_answer;
    w.answers = g_study.found_answers > 0 ? g_study.found_answers : 1;
  }
  history().record(w);

  bool run_done = false;
  {
    std::lock_guard lock(g_study.mutex);
    if (g_study.run_active && !g_study.run_queue.empty() && g_study.run_current == w.word &&
        g_study.run_queue.front() == w.word) {
      g_study.run_queue.pop_front();
      if (w.answers != 1) g_study.run_queue.push_back(w.word);  // missed: once more, after the others
      if (g_study.run_queue.empty()) {
        g_study.run_active = false;
        g_study.run_current.clear();
        run_done = true;
      }
    }
  }
  if (run_done) ui().notify(texts().error_drill_done);
}

Text plan_status_line(bool even_when_off) {
  const PlanSettings settings = history().settings();
  if ((!settings.on && !even_when_off) || history().status() != HistoryStatus::kRecording) return {};
  Text line;
  with_words([&](WordStore& store) {
    with_plan_index(store, [&](const PlanIndex& index) {
      const int64_t day = today();
      line = counts_line(plan_counts(index.cards(), day, history().new_words_on(day), settings.new_per_day),
                         settings.new_per_day);
    });
  });
  return line;
}

Text study_tray_tip() {
  const PlanSettings settings = history().settings();
  if (!settings.on || history().status() != HistoryStatus::kRecording) return texts().tray_tip;
  PlanCounts counts;
  with_words([&](WordStore& store) {
    with_plan_index(store, [&](const PlanIndex& index) {
      const int64_t day = today();
      counts = plan_counts(index.cards(), day, history().new_words_on(day), settings.new_per_day);
    });
  });
  return texts().tray_tip + "\n" + format(texts().plan_tray_tip, {counts.due, counts.new_left});
}

bool start_error_run(const std::vector<std::string>& names) {
  if (names.empty()) return false;
  std::lock_guard lock(g_study.mutex);
  g_study.run_queue.assign(names.begin(), names.end());
  g_study.run_current.clear();
  g_study.run_active = true;
  return true;
}

void end_error_run() {
  std::lock_guard lock(g_study.mutex);
  g_study.run_active = false;
  g_study.run_queue.clear();
  g_study.run_current.clear();
}

bool error_run_active() {
  std::lock_guard lock(g_study.mutex);
  return g_study.run_active;
}

void reset_study_state() {
  std::lock_guard lock(g_study.mutex);
  g_study.drawn_at = 0;
  g_study.first_answer.clear();
  g_study.found_answers = 0;
  g_study.run_active = false;
  g_study.run_queue.clear();
  g_study.run_current.clear();
  g_study.plan_done_told_day = -1;
  g_plan_index = PlanIndex{};
}

}  // namespace vd
