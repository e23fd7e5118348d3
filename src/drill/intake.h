// The answer intake: Enter in the answer box 编辑框1 hands the typed letters
// to a new judging thread.
#pragma once

#include <mutex>

#include "text/text.h"

namespace vd {

// Hands the typed answer from the UI thread to a judging thread. Only the
// first text is used; the second is never written.
class AnswerSlot {
 public:
  void put(const Text& answer) {
    std::lock_guard lock(mutex_);
    texts_[0] = answer;
  }
  Text take() const {
    std::lock_guard lock(mutex_);
    return texts_[0];
  }

 private:
  mutable std::mutex mutex_;
  Text texts_[2];
};

extern AnswerSlot g_answer_slot;

// The characters of `text` that the kind's pattern keeps, in their order:
// kind 0 "[a-zA-Z]", 1 "[a-z]", 2 "[A-Z]" (matched case-sensitively); any
// other kind keeps nothing. Characters are taken whole, so no byte of a
// double-byte character is ever kept.
Text filter_letters(const Text& text, int kind);

// Key-down handler of 编辑框1 (on the user-interface thread). `modifiers`:
// 1 Ctrl, 2 Shift, 4 Alt, added together. Only Enter (13) with no modifier
// acts: it re-seeds the random generator, takes and empties the answer box,
// and starts check_answer on a new thread with the answer's letters in
// g_answer_slot. It consumes no key: the box handles every key as usual.
void answer_key_down(int key, int modifiers);

}  // namespace vd
