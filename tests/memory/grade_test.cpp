#include <string_view>

#include <gtest/gtest.h>

#include "memory/grade.h"

namespace vd::memory {
namespace {

TEST(Grade, FromFirstAnswer) {
  const struct {
    std::string_view first_answer;
    std::string_view word;
    int answers;
    Grade expected;
  } cases[] = {
      // Right at the first answer.
      {"apple", "apple", 1, Grade::Good},
      {"icecream", "icecream", 1, Grade::Good},
      {"a", "a", 1, Grade::Good},
      // One edit, found at the second answer.
      {"appple", "apple", 2, Grade::Hard},  // a letter added
      {"applex", "apple", 2, Grade::Hard},
      {"xapple", "apple", 2, Grade::Hard},
      {"aple", "apple", 2, Grade::Hard},  // a letter dropped
      {"pple", "apple", 2, Grade::Hard},
      {"appl", "apple", 2, Grade::Hard},
      {"xpple", "apple", 2, Grade::Hard},  // a letter changed
      {"apqle", "apple", 2, Grade::Hard},
      {"applx", "apple", 2, Grade::Hard},
      {"Apple", "apple", 2, Grade::Hard},  // case counts: a changed letter
      {"paple", "apple", 2, Grade::Hard},  // two neighbours swapped
      {"aplpe", "apple", 2, Grade::Hard},
      {"appel", "apple", 2, Grade::Hard},
      {"icecraem", "icecream", 2, Grade::Hard},  // a phrase's letters
      {"icrecream", "icecream", 2, Grade::Hard},
      {"icecrem", "icecream", 2, Grade::Hard},
      {"b", "a", 2, Grade::Hard},
      {"ab", "a", 2, Grade::Hard},
      // The same edits, found only at the third answer or later.
      {"aple", "apple", 3, Grade::Again},
      {"appple", "apple", 3, Grade::Again},
      {"xpple", "apple", 3, Grade::Again},
      {"paple", "apple", 4, Grade::Again},
      {"icecraem", "icecream", 3, Grade::Again},
      // Two letters off, found at the second answer.
      {"xpplx", "apple", 2, Grade::Again},    // two changed
      {"ale", "apple", 2, Grade::Again},      // two dropped
      {"appplle", "apple", 2, Grade::Again},  // two added
      {"eppla", "apple", 2, Grade::Again},    // far letters swapped
      {"papel", "apple", 2, Grade::Again},    // two swaps
      {"xaple", "apple", 2, Grade::Again},    // one added, one dropped
      {"APPLE", "apple", 2, Grade::Again},
      {"ice cream", "icecream", 2, Grade::Hard},  // a space is a letter added
      {"cream", "icecream", 2, Grade::Again},
      // An empty first answer earns nothing, even for a one-letter word.
      {"", "apple", 2, Grade::Again},
      {"", "a", 2, Grade::Again},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grade_from_first_answer(c.first_answer, c.word, c.answers), c.expected)
        << '"' << c.first_answer << "\" for \"" << c.word << "\", found at answer " << c.answers;
  }
}

}  // namespace
}  // namespace vd::memory
