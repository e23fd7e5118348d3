#include "drill/check_answer.h"

#include <cctype>

#include "core/clock.h"
#include "core/shared_state.h"
#include "core/ui.h"
#include "drill/intake.h"
#include "drill/next_word.h"
#include "drill/study.h"
#include "rest/rest.h"
#include "store/word_store.h"
#include "text/texts.h"

namespace vd {
namespace {

constexpr long long kNonstopPauseMs = 5000;
constexpr long long kRestPauseMs = 1000;

// The word is found: announce it, add the attempts to its statistics and turn
// the counter into the repetitions owed.
void word_found() {
  ui().set_topmost(false);
  // The box shows the counter as it stands now, which takes in attempts that
  // other judges counted since this one counted its own.
  ui().message_box(success_text(g_attempts.load()), Buttons::Ok);
  ui().set_topmost(true);
  // Judges that ran while the box was open counted further attempts; they
  // are owed too, so the counter is read afresh. It turns only while it is
  // still positive: when another judge's success box (open at the same time)
  // closed first, that judge already took every attempt and left the counter
  // at or below zero, and adding it here would put a negative count into the
  // statistics.
  int32_t attempts = g_attempts.load();
  do {
    if (attempts <= 0) return;
  } while (!g_attempts.compare_exchange_weak(attempts, -attempts));
  const int32_t index = g_current_index.load();
  words().add_attempts(index, attempts);  // the read and the write are one piece of store work
  study_note_found(attempts);
}

void word_finished() {
  study_word_finished(g_current_word.get());
  if (ui().nonstop_checked()) {
    ui().append_result(texts().well_done + texts().five_seconds);
    clock().sleep_ms(kNonstopPauseMs);
    g_nonstop_count.fetch_add(1);
    pick_next_word();
  } else {
    ui().append_result(texts().well_done + texts().see_you);
    clock().sleep_ms(kRestPauseMs);
    start_rest(g_nonstop_count.exchange(0), pick_next_word);
    ui().set_window_visible(false);
    ui().tray_put(study_tray_tip());
  }
  words().save();
}

}  // namespace

Text success_text(int32_t attempts) {
  Text n = int_text(attempts);
  return texts().success_head + n + texts().success_middle + n + texts().success_tail;
}

Text word_letters(const Text& word) {
  // Taken whole, so that no byte of a double-byte character counts as a letter.
  Text letters;
  letters.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t n = gbk::char_length(word, i);
    const char c = word[i];
    if (n == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) letters += c;
    i += n;
  }
  return letters;
}

int32_t count_letter(const Text& word, const Text& letter) {
  if (letter.empty()) return -1;
  Text copy = word;
  int32_t count = 0;
  for (std::size_t at; (at = copy.find(letter)) != Text::npos; ++count) copy.erase(at, letter.size());
  return count;
}

Text hint_line(const Text& answer, const Text& word, int difficulty) {
  Text line = difficulty == kEasy ? Text{} : Text{"A  "};
  int32_t in_place = 0, elsewhere = 0;
  for (std::size_t i = 0; i < word.size() && i < answer.size(); ++i) {
    const Text letter(1, answer[i]);
    const int32_t count = count_letter(word, letter);
    const bool placed = word[i] == answer[i];
    if (difficulty == kEasy) {
      line += int_text(placed ? -count : count) + " ";
      continue;
    }
    if (count == 0) continue;
    if (difficulty == kLunatic) {
      ++(placed ? in_place : elsewhere);
      continue;
    }
    const Text piece = difficulty == kNormal ? int_text(count) : letter;
    line = placed ? piece + " " + line : line + piece + " ";
  }
  if (difficulty == kLunatic) line = int_text(in_place) + line + int_text(elsewhere);
  if (difficulty != kEasy) line += "B";
  return line;
}

void check_answer() {
  const Text answer = g_answer_slot.take();
  // A phrase is answered, and hinted, by its letters; the stored name keeps
  // its spaces for the prompt's sound.
  const Text word = word_letters(g_current_word.get());

  // Which phase this answer belongs to and its count are one atomic step on
  // g_attempts, so that concurrent judges never lose or misplace a count.
  int32_t attempts = g_attempts.load();
  for (;;) {
    if (attempts >= 0) {
      if (g_attempts.compare_exchange_weak(attempts, attempts + 1)) break;
    } else {
      if (answer != word) return;  // a wrong repetition is ignored
      if (g_attempts.compare_exchange_weak(attempts, attempts + 1)) break;
    }
  }

  if (attempts >= 0) {  // searching
    study_note_answer(answer, attempts);
    if (answer.empty()) {
      ui().append_result(texts().no_letters);
      return;
    }
    ui().append_result(answer + "\r\n" + hint_line(answer, word, ui().difficulty_index()) + "\r\n");
    if (answer == word) word_found();
    return;
  }

  const int32_t owed = -(attempts + 1);  // repeating
  if (owed > 0) {
    ui().append_result(texts().still_owed + int_text(owed) + texts().times_owed);
    return;
  }
  word_finished();
}

}  // namespace vd
