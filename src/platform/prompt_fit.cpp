#include "platform/prompt_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vd {
namespace {

const QString kMore = QStringLiteral("…");

// A part-of-speech mark as dictionaries write them, not inside a word
// ("etc." holds none).
const QRegularExpression& part_of_speech() {
  static const QRegularExpression re(
      QStringLiteral("(?<![A-Za-z])(?:vt|vi|v|n|adj|adv|ad|a|prep|conj|pron|interj|int|num|art|aux|abbr|pl)\\."),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

bool is_separator(QChar c) { return c == u'；' || c == u';' || c == u'，' || c == u',' || c == u'、'; }

// The beginning of `meaning` of `length` units, without what ends it: spaces
// and separators, and never half of a surrogate pair.
QString beginning(const QString& meaning, qsizetype length) {
  if (length > 0 && length < meaning.size() && meaning[length - 1].isHighSurrogate()) --length;
  while (length > 0 && (meaning[length - 1].isSpace() || is_separator(meaning[length - 1]))) --length;
  return meaning.left(length);
}

// Whether a beginning says anything beyond part-of-speech marks.
bool holds_a_sense(const QString& text) {
  QString rest = text;
  rest.remove(part_of_speech());
  return std::any_of(rest.begin(), rest.end(), [](QChar c) { return !c.isSpace() && !is_separator(c); });
}

}  // namespace

int prompt_floor_size(int pixel_size) { return static_cast<int>(std::lround(pixel_size * 0.8)); }

std::vector<int> sense_breaks(const QString& meaning) {
  std::vector<qsizetype> ends;
  for (qsizetype i = 0; i < meaning.size(); ++i)
    if (meaning[i] == u'；' || meaning[i] == u';' || meaning[i] == u'，' || meaning[i] == u',') ends.push_back(i);
  for (auto it = part_of_speech().globalMatch(meaning); it.hasNext();) ends.push_back(it.next().capturedStart());

  std::vector<int> breaks;
  for (qsizetype end : ends) {
    const QString kept = beginning(meaning, end);
    if (holds_a_sense(kept)) breaks.push_back(static_cast<int>(kept.size()));
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  return breaks;
}

PromptFit fit_prompt(const QString& meaning, int pixel_size, const PromptFits& fits) {
  const int floor = std::min(pixel_size, prompt_floor_size(pixel_size));
  for (int size = pixel_size; size >= floor; --size)
    if (fits(meaning, size)) return {meaning, size, false};

  // The longest of `count` beginnings, ordered by length, that fits: a
  // longer one never fits where a shorter one does not, so a binary search
  // finds it (a meaning of thousands of senses costs a dozen measures). -1
  // when none does.
  auto longest = [&](qsizetype count, const std::function<QString(qsizetype)>& shown) {
    qsizetype low = -1, high = count - 1;
    while (low < high) {
      const qsizetype mid = (low + high + 1) / 2;
      if (fits(shown(mid), floor))
        low = mid;
      else
        high = mid - 1;
    }
    return low;
  };

  const std::vector<int> breaks = sense_breaks(meaning);
  auto after_sense = [&](qsizetype i) { return meaning.left(breaks[i]) + kMore; };
  if (const qsizetype i = longest(static_cast<qsizetype>(breaks.size()), after_sense); i >= 0)
    return {after_sense(i), floor, true};

  // Else the longest beginning that fits; at worst "…" alone.
  auto cut = [&](qsizetype length) { return beginning(meaning, length) + kMore; };
  return {cut(std::max<qsizetype>(0, longest(meaning.size(), cut))), floor, true};
}

int prompt_text_flags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs; }

PromptFit fit_prompt(const QString& meaning, const QString& count_line, const QFont& font, const QSize& box) {
  const int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  auto measure = [&](const QFont& f, const QString& text) {
    return QFontMetrics(f).boundingRect(QRect(0, 0, box.width(), 1 << 20), prompt_text_flags(), text);
  };
  const QRect count = measure(font, count_line);
  return fit_prompt(meaning, size, [&](const QString& shown, int pixel_size) {
    if (pixel_size == size) {
      const QRect whole = measure(font, count_line.isEmpty() ? shown : shown + u'\n' + count_line);
      return whole.width() <= box.width() && whole.height() <= box.height();
    }
    QFont smaller = font;
    smaller.setPixelSize(pixel_size);
    const QRect drawn = measure(smaller, shown);
    return std::max(drawn.width(), count.width()) <= box.width() && drawn.height() + count.height() <= box.height();
  });
}

}  // namespace vd
