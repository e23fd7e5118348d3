// The judge: one answer, on a thread of its own per Enter. While the word is
// searched for (g_attempts >= 0) every answer is an attempt and gets a line of
// hints; the correct one is announced and turns g_attempts to -N, the N
// correct repetitions still owed; the last repetition finishes the word.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace vd {

// Difficulty indexes of 组合框_难度; any other index (none selected) is judged as kHard.
enum Difficulty { kEasy = 0, kNormal = 1, kHard = 2, kLunatic = 3 };

// Judges the answer in g_answer_slot against the letters of g_current_word.
void check_answer();

// The letters of a word, as the learner types them (the answer keeps letters
// only): the word without the white space and ASCII punctuation that join a
// phrase ("ice cream" -> "icecream", "well-known" -> "wellknown", "o'clock"
// -> "oclock"). A word of letters only is itself. Anything else stays as it
// is (digits, two-byte characters, taken whole), so a word holding such a
// character still cannot be typed, as before.
Text word_letters(const Text& word);

// How often `letter` occurs in `word` (case-sensitive): its first occurrence
// is removed from a copy of the word while there is one. -1 for an empty letter.
int32_t count_letter(const Text& word, const Text& letter);

// The hint line for `answer` typed for `word`, without its line break:
//   Easy:    per typed position, the letter's count in the word, negative
//            when it stands in its place, each followed by a space;
//   Normal:  "<counts of placed letters, latest first> A  <counts of the
//            others, in typing order> B";
//   Hard:    the same with the letters themselves instead of counts;
//   Lunatic: "<placed>A  <elsewhere>B".
// Letters not in the word give "0 " in Easy and nothing otherwise; letters
// beyond the word's length are not looked at.
Text hint_line(const Text& answer, const Text& word, int difficulty);

// "流批，猜了N就猜出来了。再来N次加深一下记忆罢"
Text success_text(int32_t attempts);

}  // namespace vd
