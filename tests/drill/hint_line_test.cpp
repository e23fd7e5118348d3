#include <gtest/gtest.h>

#include "drill/check_answer.h"

namespace vd {
namespace {

// The worked lines for the word "guess".
struct Row {
  Text answer, easy, normal, hard, lunatic;
};
const Row kGuessRows[] = {
    {"gases", "-1 0 2 1 -2 ", "2 1 A  2 1 B", "s g A  s e B", "2A  2B"},
    {"gusse", "-1 -1 2 -2 1 ", "2 1 1 A  2 1 B", "s u g A  s e B", "3A  2B"},
    {"gu", "-1 -1 ", "1 1 A  B", "u g A  B", "2A  0B"},
    {"xyz", "0 0 0 ", "A  B", "A  B", "0A  0B"},
    {"Guess", "0 -1 -1 -2 -2 ", "2 2 1 1 A  B", "s s e u A  B", "4A  0B"},
    {"sssss", "2 2 2 -2 -2 ", "2 2 A  2 2 2 B", "s s A  s s s B", "2A  3B"},
    {"guesses", "-1 -1 -1 -2 -2 ", "2 2 1 1 1 A  B", "s s e u g A  B", "5A  0B"},
    {"guess", "-1 -1 -1 -2 -2 ", "2 2 1 1 1 A  B", "s s e u g A  B", "5A  0B"},
};

TEST(HintLine, WorkedTableForGuess) {
  for (const Row& r : kGuessRows) {
    SCOPED_TRACE(r.answer);
    EXPECT_EQ(hint_line(r.answer, "guess", kEasy), r.easy);
    EXPECT_EQ(hint_line(r.answer, "guess", kNormal), r.normal);
    EXPECT_EQ(hint_line(r.answer, "guess", kHard), r.hard);
    EXPECT_EQ(hint_line(r.answer, "guess", kLunatic), r.lunatic);
    // No selection in the combo box, or any other index: judged as Hard.
    EXPECT_EQ(hint_line(r.answer, "guess", -1), r.hard);
    EXPECT_EQ(hint_line(r.answer, "guess", 7), r.hard);
  }
}

TEST(HintLine, EmptyWordOrAnswer) {
  EXPECT_EQ(hint_line("abc", "", kEasy), "");
  EXPECT_EQ(hint_line("abc", "", kNormal), "A  B");
  EXPECT_EQ(hint_line("", "guess", kLunatic), "0A  0B");
}

// What the learner types for a word: a phrase without the spaces and marks
// that join it; a word of letters only as it is.
TEST(WordLetters, APhraseIsTypedByItsLetters) {
  const struct {
    Text word, letters;
  } cases[] = {
      {"guess", "guess"},
      {"ice cream", "icecream"},
      {"well-known", "wellknown"},
      {"a great deal", "agreatdeal"},
      {"o'clock", "oclock"},
      {"U.S.A.", "USA"},
      {"  sb./sth. ", "sbsth"},
      {"", ""},
      {"w1", "w1"},  // a digit is no mark: it stays, as before
      {"\x81\x41 b",
       "\x81\x41"
       "b"},  // a trail byte that reads as "A" belongs to its character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(word_letters(c.word), c.letters);
  }
}

// The hints for a phrase run over its letters: a space typed or not, every
// position lines up.
TEST(HintLine, APhraseIsHintedOverItsLetters) {
  const Text word = word_letters("ice cream");
  EXPECT_EQ(hint_line("icecrem", word, kEasy), "-1 -2 -2 -2 -1 -2 1 ");
  EXPECT_EQ(hint_line("icecrem", word, kNormal), "2 1 2 2 2 1 A  1 B");
  EXPECT_EQ(hint_line("icecrem", word, kHard), "e r c e c i A  m B");
  EXPECT_EQ(hint_line("icecream", word, kLunatic), "8A  0B");
}

TEST(CountLetter, CountsCaseSensitivelyOnACopy) {
  const Text word = "guess";
  EXPECT_EQ(count_letter(word, "s"), 2);
  EXPECT_EQ(count_letter(word, "S"), 0);
  EXPECT_EQ(count_letter(word, "g"), 1);
  EXPECT_EQ(count_letter(word, "x"), 0);
  EXPECT_EQ(count_letter(word, ""), -1);
  EXPECT_EQ(count_letter("", "a"), 0);
  EXPECT_EQ(count_letter("aabb", "ab"), 2);  // removing one occurrence can join the next
  EXPECT_EQ(word, "guess");
}

}  // namespace
}  // namespace vd
