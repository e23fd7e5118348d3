// Drawing the next word: a word never drawn comes first, in list order;
// otherwise the word with the highest score (draws since it was last drawn
// times its attempts per one and a half draws) wins, the earlier word on a tie.
#pragma once

namespace vd {

// One draw: advances the draw counter, records the draw in the chosen word's
// statistics, sets g_current_index / g_current_word / g_current_meaning,
// empties the result box and puts the word's prompt on the label. Any thread.
void pick_next_word();

}  // namespace vd
