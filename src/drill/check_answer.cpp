#include "drill/check_answer.h"

#include "app/clock.h"
#include "app/shared_state.h"
#include "app/ui.h"
#include "drill/next_word.h"
#include "rest/rest.h"
#include "store/vocab_store.h"

namespace vd {
namespace {

const Text kNoLetters = "\xA3\xBF\r\n";                                                          // "？"
const Text kSuccessHead = "\xC1\xF7\xC5\xFA\xA3\xAC\xB2\xC2\xC1\xCB";                            // "流批，猜了"
const Text kSuccessMiddle = "\xBE\xCD\xB2\xC2\xB3\xF6\xC0\xB4\xC1\xCB\xA1\xA3\xD4\xD9\xC0\xB4";  // "就猜出来了。再来"
const Text kSuccessTail = "\xB4\xCE\xBC\xD3\xC9\xEE\xD2\xBB\xCF\xC2\xBC\xC7\xD2\xE4\xB0\xD5";  // "次加深一下记忆罢"
const Text kStillOwed = "\xBB\xB9\xB2\xEE";                                                    // "还差"
const Text kTimesClose = "\xB4\xCE\xA3\xA9\r\n";                                               // "次）"
const Text kWellDone = "\xB8\xC9\xB5\xC3\xC6\xAF\xC1\xC1\xA3\xA1\r\n";                         // "干得漂亮！"
const Text kFiveSeconds = "\xCE\xD2\xC3\xC7\xD0\xDD\xCF\xA2\xCE\xE5\xC3\xEB";                  // "我们休息五秒"
const Text kSeeYou = "\xC4\xC7\xC3\xB4\xA3\xAC\xD2\xBB\xBB\xE1\xBC\xFB";                       // "那么，一会见"
const Text kTrayTip =
    "\xC6\xC8\xB2\xBB\xBC\xB0\xB4\xFD\xC1\xCB\xA3\xBF\xCB\xAB\xBB\xF7\xCE\xD2\xBB\xF0\xCB\xD9\xBF\xAA\xCA\xBC";  // "迫不及待了？双击我火速开始"
const Text kGuessesKey = "Number_of_guesses";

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
  // The read and the write are one piece of store work.
  with_vocab_session([&](VocabSession& store) {
    int32_t spent = text_to_int(store.access({.key = kGuessesKey, .index = index, .as_json = true}));
    store.access({.key = kGuessesKey, .index = index, .value = int_text(int64_t{spent} + attempts), .as_json = true});
  });
}

void word_finished() {
  if (ui().nonstop_checked()) {
    ui().append_result(kWellDone + kFiveSeconds);
    clock().sleep_ms(kNonstopPauseMs);
    g_nonstop_count.fetch_add(1);
    pick_next_word();
  } else {
    ui().append_result(kWellDone + kSeeYou);
    clock().sleep_ms(kRestPauseMs);
    start_rest(g_nonstop_count.exchange(0));
    ui().set_window_visible(false);
    ui().tray_put(kTrayTip);
  }
  vocab_access({.save_file = true});
}

}  // namespace

Text success_text(int32_t attempts) {
  Text n = int_text(attempts);
  return kSuccessHead + n + kSuccessMiddle + n + kSuccessTail;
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
  const Text word = g_current_word.get();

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
    if (answer.empty()) {
      ui().append_result(kNoLetters);
      return;
    }
    ui().append_result(answer + "\r\n" + hint_line(answer, word, ui().difficulty_index()) + "\r\n");
    if (answer == word) word_found();
    return;
  }

  const int32_t owed = -(attempts + 1);  // repeating
  if (owed > 0) {
    ui().append_result(kStillOwed + int_text(owed) + kTimesClose);
    return;
  }
  word_finished();
}

}  // namespace vd
