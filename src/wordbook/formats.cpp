// The formats, each read from the decoded text: separated values (RFC 4180),
// Anki's plain-text export, word-book JSON and kvtml 2.0. The format is told
// by the content: JSON starts with "[" or "{", XML with "<", an Anki export
// with its "#key:value" header lines; anything else is separated values.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "wordbook/internal.h"

namespace vd::wordbook::detail {
namespace {

using namespace Qt::Literals::StringLiterals;

// ------------------------------------------------------------ separated values

// The fields of one record, in UTF-8; the strings are kept from record to
// record so that reading makes no new ones.
struct Record {
  std::vector<std::string> fields;
  std::size_t size = 0;  // the fields of this record: the first `size`
  int line = 0;
  bool unclosed = false;  // a quoted field never closed: the record is unreadable
  QString what;           // ... and the start of its first line

  std::string_view field(std::size_t i) const { return fields[i]; }
  std::string& add_field() {
    if (size == fields.size()) fields.emplace_back();
    std::string& f = fields[size++];
    f.clear();
    return f;
  }
};

// The length of the start of an unreadable line that is kept to show it, in
// UTF-16 units, and the bytes that always hold that many.
constexpr qsizetype kShownUnits = 40;
constexpr std::size_t kShownBytes = 160;

// Splits text into records, RFC 4180 style: fields in double quotes may hold
// separators, line breaks and doubled quotes; CRLF, LF and a lone CR end a
// record. A quote that is never closed makes its record unreadable, and
// reading goes on at the next line. Characters after a closing quote are
// kept, as are quotes inside an unquoted field. With no separator, a record
// is one field.
class RecordReader {
 public:
  RecordReader(std::string_view text, std::string_view separator, std::size_t from = 0, int line = 1)
      : s_(text), sep_(separator), pos_(from), line_(line) {}

  bool next(Record& r) {
    r.size = 0;
    r.unclosed = false;
    if (pos_ >= s_.size()) return false;
    r.line = line_;
    const std::size_t start = pos_;
    const int start_line = line_;
    for (;;) {
      std::string& field = r.add_field();
      if (pos_ < s_.size() && s_[pos_] == '"') {
        if (!quoted(field)) {
          // Read on from the line after the record's first.
          pos_ = start;
          line_ = start_line;
          skip_line();
          r.size = 0;
          const std::size_t end = std::min(line_end(start), start + kShownBytes);
          r.what = to_qstring(s_.substr(start, end - start)).left(kShownUnits);
          r.unclosed = true;
          return true;
        }
      }
      const std::size_t from = pos_;
      while (pos_ < s_.size() && !at_separator() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
      field.append(s_.data() + from, pos_ - from);
      if (at_separator()) {
        pos_ += sep_.size();
        continue;
      }
      end_line();
      return true;
    }
  }

  std::size_t pos() const { return pos_; }
  int line() const { return line_; }

 private:
  bool at_separator() const {
    return pos_ < s_.size() && !sep_.empty() && s_[pos_] == sep_[0] &&
           (sep_.size() == 1 || s_.compare(pos_, sep_.size(), sep_) == 0);
  }
  // At an opening quote: reads to the closing one. False when there is none.
  bool quoted(std::string& field) {
    std::size_t p = pos_ + 1;
    int lines = 0;
    for (;;) {
      const std::size_t q = s_.find('"', p);
      if (q == std::string_view::npos) return false;
      for (std::size_t i = p; i < q; ++i) {
        if (s_[i] == '\n' || (s_[i] == '\r' && (i + 1 >= s_.size() || s_[i + 1] != '\n'))) ++lines;
      }
      field.append(s_.data() + p, q - p);
      if (q + 1 < s_.size() && s_[q + 1] == '"') {
        field += '"';
        p = q + 2;
        continue;
      }
      pos_ = q + 1;
      line_ += lines;
      return true;
    }
  }
  std::size_t line_end(std::size_t from) const {
    std::size_t p = from;
    while (p < s_.size() && s_[p] != '\n' && s_[p] != '\r') ++p;
    return p;
  }
  void skip_line() {
    pos_ = line_end(pos_);
    end_line();
  }
  void end_line() {
    if (pos_ < s_.size() && s_[pos_] == '\r') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
    ++line_;
  }

  std::string_view s_;
  std::string_view sep_;
  std::size_t pos_;
  int line_;
};

bool is_space(char32_t c) { return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : QChar::isSpace(c); }

// Nothing but white space (as QString::trimmed sees it).
bool blank(std::string_view utf8) {
  bool all = true;
  each_code_point(utf8, [&](char32_t c, int) { all = all && is_space(c); });
  return all;
}

bool blank(const Record& r) {
  if (r.unclosed) return r.what.trimmed().isEmpty();
  for (std::size_t i = 0; i < r.size; ++i) {
    if (!blank(r.field(i))) return false;
  }
  return true;
}

// A separator (a character of the text) as the UTF-8 bytes that find it.
std::string separator_bytes(QChar sep) { return QString(sep).toStdString(); }

// Calls f with each of the first records that are not blank (at most 200,
// unreadable ones among them): what the guesses about a list's layout see.
template <typename F>
void each_sampled_record(std::string_view text, std::string_view separator, std::size_t from, int line, F&& f) {
  constexpr int kSample = 200;
  RecordReader reader(text, separator, from, line);
  Record r;
  for (int n = 0; n < kSample && reader.next(r);) {
    if (blank(r)) continue;
    ++n;
    f(static_cast<const Record&>(r));
  }
}

// The separator that splits most of the first records into two fields or
// more; on a tie tab, then comma, then semicolon. 0 when none splits any.
QChar detect_separator(std::string_view text, std::size_t from, int line) {
  constexpr std::array<char16_t, 3> kCandidates = {u'\t', u',', u';'};
  int best_count = 0;
  QChar best;
  for (char16_t sep : kCandidates) {
    const char bytes[] = {static_cast<char>(sep)};
    int split = 0;
    each_sampled_record(text, std::string_view(bytes, 1), from, line,
                        [&](const Record& r) { split += !r.unclosed && r.size >= 2; });
    if (split > best_count) {
      best_count = split;
      best = QChar(sep);
    }
  }
  return best;
}

QString folded(const QString& s) { return normalize(s).toCaseFolded(); }

const std::set<QString>& word_headers() {
  static const std::set<QString> names = {u"word"_s,   u"words"_s,      u"单词"_s,     u"英文"_s, u"english"_s,
                                          u"词汇"_s,   u"term"_s,       u"front"_s,    u"英语"_s, u"vocabulary"_s,
                                          u"词语"_s,   u"headword"_s,   u"单词拼写"_s, u"name"_s, u"英文单词"_s,
                                          u"phrase"_s, u"expression"_s, u"词条"_s};
  return names;
}
// Meaning columns that usually hold an English explanation rather than the
// Chinese meaning ("word,phonetic,definition,translation").
const std::set<QString>& definition_headers() {
  static const std::set<QString> names = {u"definition"_s, u"definitions"_s, u"description"_s, u"back"_s};
  return names;
}
const std::set<QString>& meaning_headers() {
  static const std::set<QString> names = {
      u"meaning"_s,    u"meanings"_s,    u"释义"_s, u"中文"_s,    u"意思"_s, u"翻译"_s,       u"translation"_s,
      u"definition"_s, u"definitions"_s, u"back"_s, u"chinese"_s, u"解释"_s, u"词义"_s,       u"中文释义"_s,
      u"trans"_s,      u"中文意思"_s,    u"汉语"_s, u"含义"_s,    u"释意"_s, u"description"_s};
  return names;
}

// A phonetic transcription: "/əˈbændən/", "[əˈbændən]", or a field holding
// the symbols of one (ə, ˈ, ː, æ, θ ...) and nothing Chinese: "əˈbændən".
bool phonetic(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  if (field.size() >= 3 && (field.front() == '/' || field.front() == '[') &&
      (field.back() == '/' || field.back() == ']')) {
    return true;
  }
  bool symbols = false, other = false;
  each_code_point(field, [&](char32_t c, int) {
    symbols = symbols || (c >= 0x250 && c <= 0x2FF) || c == 0xE6 || c == 0xF0 || c == 0x3B8;
    other = other || chinese(c);
  });
  return symbols && !other;
}

// The word's and the meaning's columns of a list without column names, from
// its first records: the word comes first unless a first column without an
// ASCII letter before a second with one ("放弃,abandon") is the more common
// shape; and a column of phonetic transcriptions between the word and the
// meaning ("abandon,/əˈbændən/,放弃") is stepped over.
std::pair<int, int> guess_columns(std::string_view text, std::string_view separator, std::size_t from, int line,
                                  bool html, const std::set<int>& not_fields = {}) {
  // Anki's fields are HTML: the letters of its tags and entities do not count.
  auto letters = [html](std::string_view f) {
    return html ? has_letter(html_to_text(to_qstring(f)).toStdString()) : has_letter(f);
  };
  std::vector<std::string_view> use;
  int in_order = 0, swapped = 0, three = 0, phonetic_second = 0;
  each_sampled_record(text, separator, from, line, [&](const Record& r) {
    if (r.unclosed) return;
    use.clear();
    for (std::size_t i = 0; i < r.size && use.size() < 3; ++i) {
      if (!not_fields.count(static_cast<int>(i))) use.push_back(r.field(i));
    }
    if (use.size() < 2) return;
    const bool first = letters(use[0]), second = letters(use[1]);
    if (first) ++in_order;
    if (!first && second) ++swapped;
    if (use.size() == 3) {
      ++three;
      phonetic_second += phonetic(use[1]);
    }
  });
  if (swapped > in_order) return {1, 0};
  if (three > 0 && phonetic_second * 2 > three) return {0, 2};
  return {0, 1};
}

// "n." "vt." "adj." ...: a part of speech that starts a meaning.
bool part_of_speech(std::string_view s) {
  static constexpr std::string_view kNames[] = {"n",    "v",    "vt",  "vi",  "adj", "adv", "prep",
                                                "conj", "pron", "num", "art", "int", "aux", "interj",
                                                "abbr", "a",    "ad",  "pl",  "phr", "det", "modal"};
  std::size_t k = 0;
  while (k < s.size() && ascii_letter(s[k])) ++k;
  if (k == 0 || k >= s.size() || s[k] != '.') return false;
  std::string token(s.substr(0, k));
  for (char& c : token) c = static_cast<char>(c | 0x20);
  return std::find(std::begin(kNames), std::end(kNames), token) != std::end(kNames);
}

}  // namespace

// A line that gives the word and its meaning without a separator, as plain
// word lists do: "abandon [əˈbændən] v. 放弃；遗弃", "ice cream 冰淇淋",
// "abandon放弃". The word is the leading run of letters, spaces, hyphens,
// apostrophes and dots; the meaning starts where a character beyond ASCII, a
// part of speech or a phonetic transcription (left out) follows it, and must
// hold a character beyond ASCII. Nothing for any other line.
std::optional<std::pair<std::string_view, std::string_view>> word_and_meaning(std::string_view line) {
  auto space_or_tab = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < line.size() && space_or_tab(line[i])) ++i;
  const std::size_t start = i;
  std::size_t word_end = std::string_view::npos, meaning = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      if (i > start) word_end = meaning = i;
      break;
    }
    if (space_or_tab(c)) {
      std::size_t j = i;
      while (j < line.size() && space_or_tab(line[j])) ++j;
      if (j < line.size() && (static_cast<unsigned char>(line[j]) >= 0x80 || line[j] == '[' || line[j] == '/' ||
                              part_of_speech(line.substr(j)))) {
        word_end = i;
        meaning = j;
        break;
      }
      i = j - 1;
      continue;
    }
    if (!ascii_letter(c) && c != '-' && c != '\'' && c != '.') return std::nullopt;
  }
  if (word_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(meaning);
  if (!rest.empty() && (rest.front() == '[' || rest.front() == '/')) {
    const std::size_t close = rest.find(rest.front() == '[' ? ']' : '/', 1);
    if (close == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(close + 1);
    while (!rest.empty() && space_or_tab(rest.front())) rest.remove_prefix(1);
  }
  if (std::none_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return std::nullopt;
  }
  return std::pair{line.substr(start, word_end - start), rest};
}

namespace {

// Whether most of the first records give the word and its meaning in their
// first field without a separator between them ("abandon v. 放弃;遗弃" read
// with ";" as the separator): such a list is read a line at a time.
bool word_then_meaning_lines(std::string_view text, std::string_view separator, std::size_t from, int line) {
  int readable = 0, split = 0;
  each_sampled_record(text, separator, from, line, [&](const Record& r) {
    if (r.unclosed) return;
    ++readable;
    split += word_and_meaning(r.field(0)).has_value();
  });
  return split * 2 > readable;
}

// Hands the records' words to `rows`: the word and the meaning from their
// columns, HTML reduced when asked; blank lines are passed over.
void take_records(RecordReader& reader, int word_col, int meaning_col, bool html, RowSink& rows,
                  const std::set<int>& not_fields = {}, bool one_column = false) {
  Record r;
  std::vector<std::size_t> use;  // the fields that count as columns
  Row row;
  while (reader.next(r)) {
    if (r.unclosed) {
      row = {{}, {}, r.line, SkippedLine::Why::kUnclosedQuote, r.what};
      rows.add(row);
      continue;
    }
    if (blank(r)) continue;
    if (one_column) {
      if (const auto wm = word_and_meaning(r.field(0))) {
        row = {normalize_utf8(wm->first), normalize_utf8(wm->second), r.line, SkippedLine::Why::kNone, {}};
        rows.add(row);
        continue;
      }
    }
    use.clear();
    for (std::size_t i = 0; i < r.size; ++i) {
      if (not_fields.empty() || !not_fields.count(static_cast<int>(i))) use.push_back(i);
    }
    auto column = [&](int c) -> std::string_view {
      return c < 0 || c >= static_cast<int>(use.size()) ? std::string_view()
                                                        : r.field(use[static_cast<std::size_t>(c)]);
    };
    if (html) {
      row = make_row(html_to_text(to_qstring(column(word_col))), html_to_text(to_qstring(column(meaning_col))), r.line);
    } else {
      row = {
          normalize_utf8(column(word_col)), normalize_utf8(column(meaning_col)), r.line, SkippedLine::Why::kNone, {}};
    }
    rows.add(row);
  }
}

// At most one record to each line (the records that end the file's lines
// are fewer only when a quoted field spans lines or a line is blank).
std::size_t most_records(std::string_view text, std::size_t from) {
  return static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\n')) + 1;
}

Parsed parse_separated(std::string_view text, RowSink& rows) {
  Parsed out;
  const QChar sep = detect_separator(text, 0, 1);
  out.separator = static_cast<char>(sep.unicode());
  out.format = sep == u'\t' ? Format::kTsv : Format::kCsv;
  std::string split = sep.isNull() ? std::string() : separator_bytes(sep);  // one column: no separator
  // The first record that is not blank may name the columns.
  RecordReader probe(text, split);
  Record first;
  std::size_t from = 0;
  int line = 1;
  while (probe.next(first)) {
    if (!blank(first)) break;
    from = probe.pos();
    line = probe.line();
  }
  int word_col = 0, meaning_col = 1;
  HeaderColumns h;
  if (!first.unclosed) {
    std::vector<QString> names;
    for (std::size_t i = 0; i < first.size; ++i) names.push_back(to_qstring(first.field(i)));
    h = header_columns(names);
  }
  if (h.word >= 0 && h.meaning >= 0) {
    out.header = true;
    word_col = h.word;
    meaning_col = h.meaning;
    from = probe.pos();
    line = probe.line();
  } else if (!split.empty() && word_then_meaning_lines(text, split, from, line)) {
    split.clear();  // the separator found was part of the meanings
    out.separator = 0;
  } else if (!split.empty()) {
    std::tie(word_col, meaning_col) = guess_columns(text, split, from, line, false);
  }
  if (split.empty()) out.format = Format::kLines;
  rows.expect(most_records(text, from));
  RecordReader reader(text, split, from, line);
  take_records(reader, word_col, meaning_col, false, rows, {}, split.empty());
  return out;
}

// ------------------------------------------------------------------ Anki

// "#key:value" header lines at the top of an Anki export.
bool anki_header_key(const QString& line, QString& key, QString& value) {
  if (!line.startsWith(u'#')) return false;
  const qsizetype colon = line.indexOf(u':');
  if (colon < 0) return false;
  key = line.mid(1, colon - 1).trimmed().toLower();
  value = line.mid(colon + 1);
  static const std::set<QString> known = {u"separator"_s,   u"html"_s,        u"columns"_s,     u"tags"_s,
                                          u"deck"_s,        u"notetype"_s,    u"deck column"_s, u"notetype column"_s,
                                          u"tags column"_s, u"guid column"_s, u"if matches"_s};
  return known.count(key) > 0;
}

bool is_anki(std::string_view text) {
  QString key, value;
  return anki_header_key(to_qstring(text.substr(0, text.find('\n'))).trimmed(), key, value);
}

Parsed parse_anki(std::string_view text, RowSink& rows) {
  Parsed out;
  out.format = Format::kAnki;
  std::size_t pos = 0;
  int line = 1;
  QChar sep;
  bool html = true;
  std::set<int> not_fields;  // the guid, note type, deck and tags columns (0-based)
  QString columns;
  while (pos < text.size() && text[pos] == '#') {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    QString header = to_qstring(text.substr(pos, end - pos));
    if (header.endsWith(u'\r')) header.chop(1);
    QString key, value;
    if (anki_header_key(header, key, value)) {
      const QString v = value.trimmed().toLower();
      if (key == u"separator") {
        static const std::map<QString, char16_t> names = {{u"tab"_s, u'\t'},      {u"comma"_s, u','},
                                                          {u"semicolon"_s, u';'}, {u"space"_s, u' '},
                                                          {u"pipe"_s, u'|'},      {u"colon"_s, u':'}};
        if (auto it = names.find(v); it != names.end()) {
          sep = QChar(it->second);
        } else if (value.size() == 1) {
          sep = value[0];
        }
      } else if (key == u"html") {
        html = v == u"true";
      } else if (key == u"columns") {
        columns = value;
      } else if (key.endsWith(u" column")) {
        bool ok = false;
        const int c = v.toInt(&ok);
        if (ok && c >= 1) not_fields.insert(c - 1);
      }
    }
    pos = end < text.size() ? end + 1 : end;
    ++line;
  }
  if (sep.isNull()) sep = detect_separator(text, pos, line);
  if (sep.isNull()) sep = QChar(u'\t');
  out.separator = static_cast<char>(sep.unicode());
  int word_col = 0, meaning_col = 1;
  bool named = false;  // the #columns line names the word's or the meaning's column
  if (!columns.isEmpty()) {
    std::vector<QString> names;
    for (const QString& n : columns.split(sep)) names.push_back(n);
    std::vector<QString> field_names;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      if (!not_fields.count(i)) field_names.push_back(names[static_cast<std::size_t>(i)]);
    }
    const HeaderColumns h = header_columns(field_names);
    if (h.word >= 0) word_col = h.word;
    if (h.meaning >= 0) meaning_col = h.meaning;
    if (h.word >= 0 && h.meaning < 0) meaning_col = h.word == 0 ? 1 : 0;
    if (h.word < 0 && h.meaning >= 0) word_col = h.meaning == 0 ? 1 : 0;
    named = h.word >= 0 || h.meaning >= 0;
  }
  const std::string split = separator_bytes(sep);
  if (!named) std::tie(word_col, meaning_col) = guess_columns(text, split, pos, line, html, not_fields);
  rows.expect(most_records(text, pos));
  RecordReader reader(text, split, pos, line);
  take_records(reader, word_col, meaning_col, html, rows, not_fields);
  return out;
}

// ------------------------------------------------------------------ JSON

Parsed parse_json(std::string_view text, RowSink& rows) {
  Parsed out;
  out.format = Format::kWordBookJson;
  out.items = true;
  QJsonParseError err{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), &err);
  if (err.error != QJsonParseError::NoError) {
    out.error = ReadError::kBadJson;
    out.detail = err.errorString().toStdString();
    return out;
  }
  if (!doc.isArray()) {
    out.error = ReadError::kJsonShape;
    return out;
  }
  const QJsonArray items = doc.array();
  rows.expect(static_cast<std::size_t>(items.size()));
  bool any_name = false;
  int n = 0;
  Row row;
  for (const QJsonValue& item : items) {
    ++n;
    if (!item.isObject()) {
      row = {{}, {}, n, SkippedLine::Why::kNotAnObject, {}};
      rows.add(row);
      continue;
    }
    const QJsonObject o = item.toObject();
    const QJsonValue name = o.value(u"name");
    if (!name.isString()) {
      row = {{}, {}, n, SkippedLine::Why::kNoName, {}};
      rows.add(row);
      continue;
    }
    any_name = true;
    QString meaning;
    const QJsonValue trans = o.value(u"trans");
    if (trans.isArray()) {
      QStringList parts;
      for (const QJsonValue& t : trans.toArray()) {
        if (t.isString() && !normalize(t.toString()).isEmpty()) parts << t.toString();
      }
      meaning = parts.join(u"；");
    } else if (trans.isString()) {
      meaning = trans.toString();
    }
    row = make_row(name.toString(), meaning, n);
    rows.add(row);
  }
  if (!any_name) out.error = ReadError::kJsonShape;  // the rows handed on go with the file
  return out;
}

// ------------------------------------------------------------------ kvtml

bool english_locale(const QString& locale) {
  const QString l = locale.trimmed().toLower();
  return l == u"en" || l.startsWith(u"en_") || l.startsWith(u"en-");
}

struct KvIdentifier {
  QString id, locale;
};

// The identifiers of the word's side and of the meaning's: the English one
// (else the first), and a Chinese one when there is one (else the first other).
std::pair<QString, QString> kvtml_sides(const std::vector<KvIdentifier>& identifiers) {
  if (identifiers.empty()) return {u"0"_s, u"1"_s};
  auto en = std::find_if(identifiers.begin(), identifiers.end(),
                         [](const KvIdentifier& i) { return english_locale(i.locale); });
  const QString word_id = (en != identifiers.end() ? *en : identifiers.front()).id;
  QString meaning_id;
  for (const KvIdentifier& i : identifiers) {
    if (i.id == word_id) continue;
    const bool chinese = i.locale.trimmed().toLower().startsWith(u"zh");
    if (meaning_id.isEmpty() || chinese) meaning_id = i.id;
    if (chinese) break;
  }
  return {word_id, meaning_id};
}

Parsed parse_kvtml(const QString& text, RowSink& rows) {
  Parsed out;
  out.format = Format::kKvtml;
  QXmlStreamReader xml(text);
  std::vector<KvIdentifier> identifiers;
  struct KvEntry {
    int line = 0;
    std::map<QString, QString> texts;  // identifier -> text
  };
  std::vector<KvEntry> entries;
  bool root_seen = false;
  // Where the reader is: the element names from the root down.
  QStringList path;
  QString translation_id;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const QString name = xml.name().toString();
      if (!root_seen) {
        root_seen = true;
        const QString version = xml.attributes().value(QStringLiteral("version")).toString();
        if (name != u"kvtml" || !version.startsWith(u"2")) {
          out.error = ReadError::kNotKvtml;
          out.detail = name.toStdString() + (version.isEmpty() ? "" : " " + version.toStdString());
          return out;
        }
      }
      path << name;
      const QString where = path.join(u'/');
      if (where == u"kvtml/identifiers/identifier") {
        identifiers.push_back({xml.attributes().value(QStringLiteral("id")).toString(), {}});
      } else if (where == u"kvtml/identifiers/identifier/locale" && !identifiers.empty()) {
        identifiers.back().locale = xml.readElementText();
        path.removeLast();
      } else if (where == u"kvtml/entries/entry") {
        entries.push_back({static_cast<int>(xml.lineNumber()), {}});
      } else if (where == u"kvtml/entries/entry/translation") {
        translation_id = xml.attributes().value(QStringLiteral("id")).toString();
      } else if (where == u"kvtml/entries/entry/translation/text" && !entries.empty()) {
        entries.back().texts[translation_id] = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        path.removeLast();
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (!path.isEmpty()) path.removeLast();
    }
  }
  if (xml.hasError()) {
    out.error = ReadError::kBadXml;
    out.detail =
        QStringLiteral("%1 (%2:%3)").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber()).toStdString();
    return out;
  }
  if (!root_seen) {
    out.error = ReadError::kNotKvtml;
    return out;
  }
  const auto [word_id, meaning_id] = kvtml_sides(identifiers);
  rows.expect(entries.size());
  Row row;
  for (const KvEntry& e : entries) {
    auto word = e.texts.find(word_id);
    auto meaning = e.texts.find(meaning_id);
    row = make_row(word == e.texts.end() ? QString() : word->second,
                   meaning == e.texts.end() ? QString() : meaning->second, e.line);
    rows.add(row);
  }
  return out;
}

}  // namespace

Row make_row(const QString& name, const QString& meaning, int line) {
  return {normalize(name).toStdString(), normalize(meaning).toStdString(), line, SkippedLine::Why::kNone, {}};
}

HeaderColumns header_columns(const std::vector<QString>& fields) {
  HeaderColumns h;
  std::size_t meaning_rank = 0;  // 0: a meaning, 1: an English definition, taken when no meaning is named
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    const QString f = folded(fields[static_cast<std::size_t>(i)]);
    if (h.word < 0 && word_headers().count(f)) {
      h.word = i;
    } else if (meaning_headers().count(f)) {
      const std::size_t rank = definition_headers().count(f);
      if (h.meaning < 0 || rank < meaning_rank) {
        h.meaning = i;
        meaning_rank = rank;
      }
    }
  }
  return h;
}

Parsed parse(const Decoded& decoded, RowSink& rows) {
  const std::string_view text = decoded.text();
  std::size_t i = 0;  // the first character that is no white space
  for (bool space = true; space && i < text.size();) {
    each_code_point(text.substr(i, 4), [&](char32_t c, int n) {
      if (!space) return;
      space = is_space(c);
      if (space) i += static_cast<std::size_t>(n);
    });
  }
  if (i < text.size() && (text[i] == '[' || text[i] == '{')) return parse_json(text, rows);
  if (i < text.size() && text[i] == '<') {
    return parse_kvtml(decoded.utf16_xml.isNull() ? to_qstring(text) : decoded.utf16_xml, rows);
  }
  if (is_anki(text)) return parse_anki(text, rows);
  return parse_separated(text, rows);
}

}  // namespace vd::wordbook::detail
