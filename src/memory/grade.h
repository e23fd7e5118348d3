#pragma once
// The grade a found word earned, told from the learner's first answer.
#include <string_view>

#include "memory/fsrs.h"

namespace vd::memory {

// The grade a found word earned from the learner's first answer of the draw: the first answer equals
// the word -> Good; the first answer is one edit from the word (one letter added, dropped or changed,
// or two neighbouring letters swapped) and the word was found at the second answer -> Hard; anything
// else -> Again. Both texts are the letters as the judge compares them (ASCII letters only, case-sensitive).
// `answers` = how many answers it took until the word was found (1 = right at the first).
Grade grade_from_first_answer(std::string_view first_answer, std::string_view word, int answers);

}  // namespace vd::memory
