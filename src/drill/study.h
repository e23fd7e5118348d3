// What the drill adds for the learning history and the study plan: each draw
// and answer noted, each finished word recorded as a review, the plan's and
// the error-word run's choice of the next word, and the figures the learner
// sees while the plan is on. With the plan off and no run, the draw is the
// statistics draw alone; only the review is recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/word_store.h"
#include "text/text.h"

namespace vd {

// Inside the draw's store work: the index the error-word run or the plan
// draws, or nothing for the statistics draw. `status` gets a line for the
// result box (GBK, ending in a line break), or stays empty.
std::optional<int32_t> study_choice(WordStore& store, Text* status);

// The word `name` (GBK) is drawn now.
void study_note_draw(const Text& name);
// An answer of the search phase; `attempts_before` is the count before it
// (0 for the draw's first answer).
void study_note_answer(const Text& answer, int32_t attempts_before);
// The word was found after `answers` answers.
void study_note_found(int32_t answers);
// The word is finished: its review goes into the history, and the error-word
// run takes it off its list (found at the first answer) or to its end.
void study_word_finished(const Text& name);

// The tray icon's tool tip during a rest (GBK): the fixed one, with today's
// plan figures on a second line while the plan is on.
Text study_tray_tip();

// Today's plan figures as text (GBK); "" when the plan is off, unless
// `even_when_off` (the plan window shows what the plan would do).
Text plan_status_line(bool even_when_off = false);

// The error-word run: a drill over `names` (UTF-8) until each has been found
// at its first answer once. False (nothing started) when none of them is in
// the vocabulary. The run ends by itself, with end_error_run, or with the program.
bool start_error_run(const std::vector<std::string>& names);
void end_error_run();
bool error_run_active();

// Forgets the run and the notes (tests).
void reset_study_state();

}  // namespace vd
