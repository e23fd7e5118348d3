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

#include "wordbook/internal.h"

namespace vd::wordbook::detail {
namespace {

using namespace Qt::Literals::StringLiterals;

// ------------------------------------------------------------ separated values

struct Record {
  std::vector<QString> fields;
  int line = 0;
  bool unclosed = false;  // a quoted field never closed: the record is unreadable
};

// Splits text into records, RFC 4180 style: fields in double quotes may hold
// separators, line breaks and doubled quotes; CRLF, LF and a lone CR end a
// record. A quote that is never closed makes its record unreadable, and
// reading goes on at the next line. Characters after a closing quote are
// kept, as are quotes inside an unquoted field.
class RecordReader {
 public:
  RecordReader(const QString& text, QChar separator, qsizetype from = 0, int line = 1)
      : s_(text), sep_(separator), pos_(from), line_(line) {}

  bool next(Record& r) {
    r.fields.clear();
    r.unclosed = false;
    if (pos_ >= s_.size()) return false;
    r.line = line_;
    const qsizetype start = pos_;
    const int start_line = line_;
    QString field;
    for (;;) {
      field.clear();
      if (pos_ < s_.size() && s_[pos_] == u'"') {
        if (!quoted(field)) {
          // Read on from the line after the record's first.
          pos_ = start;
          line_ = start_line;
          skip_line();
          r.fields.assign(1, s_.mid(start, std::min<qsizetype>(line_end(start) - start, 40)));
          r.unclosed = true;
          return true;
        }
      }
      const qsizetype from = pos_;
      while (pos_ < s_.size() && s_[pos_] != sep_ && s_[pos_] != u'\n' && s_[pos_] != u'\r') ++pos_;
      if (field.isEmpty()) {
        r.fields.push_back(s_.mid(from, pos_ - from));  // no spare room kept
      } else {
        field += QStringView(s_).mid(from, pos_ - from);
        r.fields.push_back(QString(field.constData(), field.size()));
      }
      if (pos_ < s_.size() && s_[pos_] == sep_) {
        ++pos_;
        continue;
      }
      end_line();
      return true;
    }
  }

  qsizetype pos() const { return pos_; }
  int line() const { return line_; }

 private:
  // At an opening quote: reads to the closing one. False when there is none.
  bool quoted(QString& field) {
    qsizetype p = pos_ + 1;
    int lines = 0;
    for (;;) {
      const qsizetype q = s_.indexOf(u'"', p);
      if (q < 0) return false;
      for (qsizetype i = p; i < q; ++i) {
        if (s_[i] == u'\n' || (s_[i] == u'\r' && (i + 1 >= s_.size() || s_[i + 1] != u'\n'))) ++lines;
      }
      field += QStringView(s_).mid(p, q - p);
      if (q + 1 < s_.size() && s_[q + 1] == u'"') {
        field += u'"';
        p = q + 2;
        continue;
      }
      pos_ = q + 1;
      line_ += lines;
      return true;
    }
  }
  qsizetype line_end(qsizetype from) const {
    qsizetype p = from;
    while (p < s_.size() && s_[p] != u'\n' && s_[p] != u'\r') ++p;
    return p;
  }
  void skip_line() {
    pos_ = line_end(pos_);
    end_line();
  }
  void end_line() {
    if (pos_ < s_.size() && s_[pos_] == u'\r') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == u'\n') ++pos_;
    ++line_;
  }

  const QString& s_;
  QChar sep_;
  qsizetype pos_;
  int line_;
};

bool blank(const Record& r) {
  return std::all_of(r.fields.begin(), r.fields.end(), [](const QString& f) { return f.trimmed().isEmpty(); });
}

// The separator that splits most of the first records into two fields or
// more; on a tie tab, then comma, then semicolon. 0 when none splits any.
QChar detect_separator(const QString& text, qsizetype from, int line) {
  constexpr std::array<char16_t, 3> kCandidates = {u'\t', u',', u';'};
  constexpr int kSample = 200;
  int best_count = 0;
  QChar best;
  for (char16_t sep : kCandidates) {
    RecordReader reader(text, QChar(sep), from, line);
    Record r;
    int split = 0;
    for (int n = 0; n < kSample && reader.next(r);) {
      if (blank(r)) continue;
      ++n;
      if (!r.unclosed && r.fields.size() >= 2) ++split;
    }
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
const std::set<QString>& meaning_headers() {
  static const std::set<QString> names = {
      u"meaning"_s,    u"meanings"_s,    u"释义"_s, u"中文"_s,    u"意思"_s, u"翻译"_s,       u"translation"_s,
      u"definition"_s, u"definitions"_s, u"back"_s, u"chinese"_s, u"解释"_s, u"词义"_s,       u"中文释义"_s,
      u"trans"_s,      u"中文意思"_s,    u"汉语"_s, u"含义"_s,    u"释意"_s, u"description"_s};
  return names;
}

// Adds the records' words to `out`: the word and the meaning from their
// columns, HTML reduced when asked; blank lines are passed over.
void take_records(RecordReader& reader, int word_col, int meaning_col, bool html, Parsed& out,
                  const std::set<int>& not_fields = {}) {
  Record r;
  std::vector<QString> fields;
  while (reader.next(r)) {
    if (r.unclosed) {
      out.rows.push_back(
          {{}, {}, r.line, SkippedLine::Why::kUnclosedQuote, r.fields.empty() ? QString() : r.fields[0]});
      continue;
    }
    if (blank(r)) continue;
    const std::vector<QString>* use = &r.fields;
    if (!not_fields.empty()) {
      fields.clear();
      for (int i = 0; i < static_cast<int>(r.fields.size()); ++i) {
        if (!not_fields.count(i)) fields.push_back(r.fields[static_cast<std::size_t>(i)]);
      }
      use = &fields;
    }
    auto column = [&](int c) {
      if (c < 0 || c >= static_cast<int>(use->size())) return QString();
      const QString& f = (*use)[static_cast<std::size_t>(c)];
      return html ? html_to_text(f) : f;
    };
    out.rows.push_back(make_row(column(word_col), column(meaning_col), r.line));
  }
}

Parsed parse_separated(const QString& text) {
  Parsed out;
  const QChar sep = detect_separator(text, 0, 1);
  out.separator = static_cast<char>(sep.unicode());
  out.format = sep == u'\t' ? Format::kTsv : Format::kCsv;
  const QChar split = sep.isNull() ? QChar(u'\n') : sep;  // one column: nothing splits a line
  // The first record that is not blank may name the columns.
  RecordReader probe(text, split);
  Record first;
  qsizetype from = 0;
  int line = 1;
  while (probe.next(first)) {
    if (!blank(first)) break;
    from = probe.pos();
    line = probe.line();
  }
  int word_col = 0, meaning_col = 1;
  const HeaderColumns h = first.unclosed ? HeaderColumns{} : header_columns(first.fields);
  if (h.word >= 0 && h.meaning >= 0) {
    out.header = true;
    word_col = h.word;
    meaning_col = h.meaning;
    from = probe.pos();
    line = probe.line();
  }
  RecordReader reader(text, split, from, line);
  take_records(reader, word_col, meaning_col, false, out);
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

bool is_anki(const QString& text) {
  QString key, value;
  return anki_header_key(text.left(text.indexOf(u'\n')).trimmed(), key, value);
}

Parsed parse_anki(const QString& text) {
  Parsed out;
  out.format = Format::kAnki;
  qsizetype pos = 0;
  int line = 1;
  QChar sep;
  bool html = true;
  std::set<int> not_fields;  // the guid, note type, deck and tags columns (0-based)
  QString columns;
  while (pos < text.size() && text[pos] == u'#') {
    qsizetype end = text.indexOf(u'\n', pos);
    if (end < 0) end = text.size();
    QString header = text.mid(pos, end - pos);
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
  }
  RecordReader reader(text, sep, pos, line);
  take_records(reader, word_col, meaning_col, html, out, not_fields);
  return out;
}

// ------------------------------------------------------------------ JSON

Parsed parse_json(const QString& text) {
  Parsed out;
  out.format = Format::kWordBookJson;
  out.items = true;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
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
  bool any_name = false;
  int n = 0;
  for (const QJsonValue& item : items) {
    ++n;
    if (!item.isObject()) {
      out.rows.push_back({{}, {}, n, SkippedLine::Why::kNotAnObject, {}});
      continue;
    }
    const QJsonObject o = item.toObject();
    const QJsonValue name = o.value(u"name");
    if (!name.isString()) {
      out.rows.push_back({{}, {}, n, SkippedLine::Why::kNoName, {}});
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
    out.rows.push_back(make_row(name.toString(), meaning, n));
  }
  if (!any_name) {
    out.error = ReadError::kJsonShape;
    out.rows.clear();
  }
  return out;
}

// ------------------------------------------------------------------ kvtml

bool english_locale(const QString& locale) {
  const QString l = locale.trimmed().toLower();
  return l == u"en" || l.startsWith(u"en_") || l.startsWith(u"en-");
}

Parsed parse_kvtml(const QString& text) {
  Parsed out;
  out.format = Format::kKvtml;
  QXmlStreamReader xml(text);
  struct Identifier {
    QString id, locale;
  };
  std::vector<Identifier> identifiers;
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
  QString word_id = u"0"_s, meaning_id = u"1"_s;
  if (!identifiers.empty()) {
    auto en = std::find_if(identifiers.begin(), identifiers.end(),
                           [](const Identifier& i) { return english_locale(i.locale); });
    word_id = (en != identifiers.end() ? *en : identifiers.front()).id;
    // The other side: a Chinese one when there is one, else the first other.
    meaning_id.clear();
    for (const Identifier& i : identifiers) {
      if (i.id == word_id) continue;
      const bool chinese = i.locale.trimmed().toLower().startsWith(u"zh");
      if (meaning_id.isEmpty() || chinese) meaning_id = i.id;
      if (chinese) break;
    }
  }
  for (const KvEntry& e : entries) {
    auto word = e.texts.find(word_id);
    auto meaning = e.texts.find(meaning_id);
    out.rows.push_back(make_row(word == e.texts.end() ? QString() : word->second,
                                meaning == e.texts.end() ? QString() : meaning->second, e.line));
  }
  return out;
}

}  // namespace

Row make_row(const QString& name, const QString& meaning, int line) {
  return {normalize(name).toStdString(), normalize(meaning).toStdString(), line, SkippedLine::Why::kNone, {}};
}

HeaderColumns header_columns(const std::vector<QString>& fields) {
  HeaderColumns h;
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    const QString f = folded(fields[static_cast<std::size_t>(i)]);
    if (h.word < 0 && word_headers().count(f)) {
      h.word = i;
    } else if (h.meaning < 0 && meaning_headers().count(f)) {
      h.meaning = i;
    }
  }
  return h;
}

Parsed parse(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  if (i < text.size() && (text[i] == u'[' || text[i] == u'{')) return parse_json(text);
  if (i < text.size() && text[i] == u'<') return parse_kvtml(text);
  if (is_anki(text)) return parse_anki(text);
  return parse_separated(text);
}

}  // namespace vd::wordbook::detail
