#include "drill/intake.h"

#include "core/random.h"
#include "core/shared_state.h"
#include "core/threads.h"
#include "core/ui.h"
#include "drill/check_answer.h"
#include "regex/regex_wrapper.h"

namespace vd {

AnswerSlot g_answer_slot;

namespace {
constexpr int kEnter = 13;
}

Text filter_letters(const Text& text, int kind) {
  static const char* const kPatterns[] = {"[a-zA-Z]", "[a-z]", "[A-Z]"};
  RegexWrapper re;
  if (kind >= 0 && kind <= 2) re.execute(kPatterns[kind], text, {.case_sensitive = true});
  Text letters;
  const int32_t count = re.match_count();
  for (int32_t i = 1; i <= count; ++i) letters += re.match_text(i);
  re.destroy();
  return letters;
}

void answer_key_down(int key, int modifiers) {
  if (key != kEnter || modifiers != 0) return;
  seed_from_clock();
  Text typed = ui().answer_text();
  ui().dispatch_events(10);
  ui().set_answer_text({});
  g_answer_slot.put(filter_letters(typed, 0));
  start_thread(check_answer);
}

}  // namespace vd
