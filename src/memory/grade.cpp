#include "memory/grade.h"

#include <utility>

namespace vd::memory {
namespace {

// Whether `a` becomes `b` by one edit: one letter added, dropped or changed, or two
// neighbouring letters swapped. Equal texts are no edit apart.
bool one_edit_apart(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);  // a is the longer one
  if (a.size() - b.size() > 1) return false;
  // Skip the common beginning; what follows must be the one edit and then the same letters.
  size_t i = 0;
  while (i < b.size() && a[i] == b[i]) ++i;
  if (a.size() != b.size()) return a.substr(i + 1) == b.substr(i);    // a letter dropped from a
  if (i == a.size()) return false;                                    // equal
  if (a.substr(i + 1) == b.substr(i + 1)) return true;                // a letter changed
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&  // neighbours swapped
         a.substr(i + 2) == b.substr(i + 2);
}

}  // namespace

Grade grade_from_first_answer(std::string_view first_answer, std::string_view word, int answers) {
  if (first_answer == word) return Grade::Good;
  if (answers == 2 && !first_answer.empty() && one_edit_apart(first_answer, word)) return Grade::Hard;
  return Grade::Again;
}

}  // namespace vd::memory
