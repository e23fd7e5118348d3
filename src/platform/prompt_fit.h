// Fitting a word's meaning into the prompt label above its letter-count line.
//
// The label is sized for meanings of a few characters; word books bring
// meanings of dozens. A meaning that fits keeps the label's font. One that
// does not is drawn smaller, down to a floor of about 80 % of the font's size;
// beyond that it is shortened: after a whole sense (at `；`, `，` or before a
// part-of-speech mark such as `n.` or `vt.`) where one fits, else anywhere,
// and "…" marks what is left out. The letter-count line always keeps the
// label's font and its whole line.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

namespace vd {

struct PromptFit {
  QString meaning;  // what is drawn: the whole meaning, or its beginning and "…"
  int pixel_size;   // the meaning's font size
  bool shortened;   // `meaning` is not the whole meaning
};

// Whether `meaning`, drawn at `pixel_size`, leaves room for the letter-count
// line. Larger sizes and longer texts never fit where smaller or shorter ones
// do not.
using PromptFits = std::function<bool(const QString& meaning, int pixel_size)>;

// The smallest size a meaning is drawn at: 80 % of `pixel_size`, rounded.
int prompt_floor_size(int pixel_size);

// The places where `meaning` may be cut after a whole sense: each is the
// length of a beginning of the meaning that ends a sense, without the
// separator or the spaces that follow it, in increasing order. A beginning
// that holds nothing but a part-of-speech mark is not one of them.
std::vector<int> sense_breaks(const QString& meaning);

// The largest size from `pixel_size` down to the floor at which the whole
// meaning fits; failing that, at the floor, the longest beginning after a
// whole sense that fits with "…", or else the longest beginning that does.
PromptFit fit_prompt(const QString& meaning, int pixel_size, const PromptFits& fits);

// The same for a label of `box` (its contents) in `font` that word-wraps its
// text, aligned top left: the meaning on the lines above `count_line`. At the
// font's own size the measure is that of the label's whole text, so a meaning
// that fits is drawn by the label as it would be without any fitting.
PromptFit fit_prompt(const QString& meaning, const QString& count_line, const QFont& font, const QSize& box);

// The flags the label draws its text with, for the measure and the drawing.
int prompt_text_flags();

}  // namespace vd
