#include "drill/next_word.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/shared_state.h"
#include "core/ui.h"
#include "drill/check_answer.h"
#include "drill/study.h"
#include "store/word_store.h"
#include "text/text.h"
#include "text/texts.h"

namespace vd {
namespace {

// The word to draw among `words`, or `previous` when every word has been drawn
// and none scores above 0. Every conversion of a double truncates toward zero.
int32_t choose(const std::vector<WordCounters>& words, int32_t draw, int32_t previous) {
  const std::size_t n = std::min(words.size(), static_cast<std::size_t>(std::numeric_limits<int32_t>::max()));
  int32_t chosen = previous;
  int32_t best = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WordCounters& w = words[i];
    if (w.occurrences == 0) return static_cast<int32_t>(i);      // never drawn: taken at once
    const int32_t scaled = trunc_to_int32(w.occurrences * 1.5);  // at least 1 in size
    const int32_t per_draw = trunc_to_int32(static_cast<double>(w.guesses) / scaled);
    const int32_t score = trunc_to_int32((static_cast<double>(draw) - static_cast<double>(w.last_time)) * per_draw);
    if (score > best) {
      best = score;
      chosen = static_cast<int32_t>(i);
    }
  }
  return chosen;
}

}  // namespace

void pick_next_word() {
  ui().set_result_text("");
  Text label;
  Text status;  // the study plan's or the error-word run's line, when one draws
  // The whole draw is one piece of store work: two draws on different threads
  // never lose an increment of the draw counter or of a word's count.
  with_words([&](WordStore& store) {
    const int32_t draw = trunc_to_int32(store.draw_count() + 1.0);
    store.set_draw_count(draw);

    const std::optional<int32_t> planned = study_choice(store, &status);
    const int32_t index = planned ? *planned : choose(store.counters(), draw, g_current_index.load());

    Text word = store.name(index);
    Text meaning = store.meaning(index);
    store.record_draw(index, draw);

    // The count is of what the learner types: a phrase's letters.
    label = meaning + texts().letter_count + int_text(static_cast<int64_t>(word_letters(word).size()));
    g_current_index = index;
    study_note_draw(word);
    g_current_word.set(std::move(word));
    g_current_meaning.set(std::move(meaning));
  });
  ui().set_label(label);
  if (!status.empty()) ui().append_result(status);
}

}  // namespace vd
