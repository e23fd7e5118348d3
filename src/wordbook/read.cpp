// Reading one word list: its bytes, their encoding, the format, then each
// word normalized and checked (a name, a letter in it, not seen before).
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_set>

#include "wordbook/internal.h"

namespace vd::wordbook {
namespace detail {

namespace {

using namespace Qt::Literals::StringLiterals;

// Longer than any word or phrase a learner drills.
constexpr qsizetype kMaxNameLength = 100;
constexpr qsizetype kMaxNameWords = 8;

// A name that holds what no English word or phrase does: markup and code
// signs, or Chinese (a line of some other text, or columns the wrong way
// round). Spaces, hyphens, apostrophes, dots, commas, brackets, slashes,
// digits and accented letters all occur in word books.
bool not_a_word(const QString& name) {
  static const QString kSigns = QStringLiteral(":;=<>@#$%^*_+|\\{}[]~`\"");
  for (QChar c : name) {
    const char16_t u = c.unicode();
    if (kSigns.contains(c)) return true;
    if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

bool is_block(QStringView tag) {
  static const char16_t* const kBlocks[] = {u"div", u"p",  u"li", u"tr", u"ul", u"ol", u"table", u"blockquote",
                                            u"h1",  u"h2", u"h3", u"h4", u"h5", u"h6", u"dd",    u"dt"};
  return std::any_of(std::begin(kBlocks), std::end(kBlocks),
                     [&](const char16_t* b) { return tag.compare(QStringView(b), Qt::CaseInsensitive) == 0; });
}

// The character an entity names, or nothing for one this reader does not know.
std::optional<QString> entity(QStringView name) {
  if (name.startsWith(u'#')) {
    bool ok = false;
    const uint cp = (name.size() > 1 && (name[1] == u'x' || name[1] == u'X')) ? name.mid(2).toUInt(&ok, 16)
                                                                              : name.mid(1).toUInt(&ok, 10);
    if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    const char32_t c = cp;
    return QString::fromUcs4(&c, 1);
  }
  static const std::map<QString, QString> kNamed = {
      {u"nbsp"_s, u" "_s},   {u"amp"_s, u"&"_s},    {u"lt"_s, u"<"_s},     {u"gt"_s, u">"_s},    {u"quot"_s, u"\""_s},
      {u"apos"_s, u"'"_s},   {u"hellip"_s, u"…"_s}, {u"mdash"_s, u"—"_s},  {u"ndash"_s, u"–"_s}, {u"middot"_s, u"·"_s},
      {u"ldquo"_s, u"“"_s},  {u"rdquo"_s, u"”"_s},  {u"lsquo"_s, u"‘"_s},  {u"rsquo"_s, u"’"_s}, {u"times"_s, u"×"_s},
      {u"divide"_s, u"÷"_s}, {u"copy"_s, u"©"_s},   {u"reg"_s, u"®"_s},    {u"emsp"_s, u" "_s},  {u"ensp"_s, u" "_s},
      {u"thinsp"_s, u" "_s}, {u"laquo"_s, u"«"_s},  {u"raquo"_s, u"»"_s},  {u"deg"_s, u"°"_s},   {u"eacute"_s, u"é"_s},
      {u"egrave"_s, u"è"_s}, {u"agrave"_s, u"à"_s}, {u"ccedil"_s, u"ç"_s}, {u"uuml"_s, u"ü"_s},  {u"ouml"_s, u"ö"_s},
      {u"auml"_s, u"ä"_s},   {u"iuml"_s, u"ï"_s}};
  auto it = kNamed.find(name.toString());
  if (it == kNamed.end()) return std::nullopt;
  return it->second;
}

}  // namespace

QString html_to_text(const QString& html) {
  QString out;
  out.reserve(html.size());
  const qsizetype n = html.size();
  static const QString kBreak = QStringLiteral(u"；");
  for (qsizetype i = 0; i < n;) {
    const QChar c = html[i];
    if (c == u'<') {
      if (html.mid(i, 4) == u"<!--") {
        const qsizetype end = html.indexOf(u"-->", i + 4);
        i = end < 0 ? n : end + 3;
        continue;
      }
      const qsizetype end = html.indexOf(u'>', i + 1);
      const bool closing = i + 1 < n && html[i + 1] == u'/';
      qsizetype name_start = i + (closing ? 2 : 1);
      qsizetype name_end = name_start;
      while (name_end < n && (html[name_end].isLetterOrNumber())) ++name_end;
      if (end < 0 || name_end == name_start || !html[name_start].isLetter()) {
        out += c;  // a "<" that starts no tag is text
        ++i;
        continue;
      }
      const QStringView tag = QStringView(html).mid(name_start, name_end - name_start);
      if (!closing &&
          (tag.compare(u"style", Qt::CaseInsensitive) == 0 || tag.compare(u"script", Qt::CaseInsensitive) == 0)) {
        const qsizetype close = html.indexOf(QStringLiteral("</") + tag.toString(), end, Qt::CaseInsensitive);
        const qsizetype close_end = close < 0 ? -1 : html.indexOf(u'>', close);
        i = close_end < 0 ? n : close_end + 1;
        continue;
      }
      if (tag.compare(u"br", Qt::CaseInsensitive) == 0 || (closing && is_block(tag))) out += kBreak;
      i = end + 1;
      continue;
    }
    if (c == u'&') {
      const qsizetype semi = html.indexOf(u';', i + 1);
      if (semi > i + 1 && semi - i <= 10) {
        if (auto decoded = entity(QStringView(html).mid(i + 1, semi - i - 1))) {
          out += *decoded;
          i = semi + 1;
          continue;
        }
      }
    }
    if (c == u'[' && html.mid(i, 7) == u"[sound:") {
      const qsizetype end = html.indexOf(u']', i);
      if (end > 0) {
        i = end + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  // Breaks at the ends and runs of them (with white space between) go.
  QString joined;
  joined.reserve(out.size());
  for (const QString& part : out.split(kBreak)) {
    const QString piece = part.trimmed();
    if (piece.isEmpty()) continue;
    if (!joined.isEmpty()) joined += kBreak;
    joined += piece;
  }
  return joined;
}

QString normalize(const QString& s) {
  QString cleaned;
  cleaned.reserve(s.size());
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u == 0x200B || u == 0x200C || u == 0x200D || u == 0xFEFF) continue;  // zero-width marks
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v') continue;
    cleaned += c;
  }
  return cleaned.simplified();
}

bool has_letter(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool is_phrase(std::string_view utf8) {
  return !std::all_of(utf8.begin(), utf8.end(),
                      [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace detail

namespace {

using namespace detail;

FileRead refused(FileRead r, ReadError error, std::string detail = {}) {
  r.error = error;
  r.error_detail = std::move(detail);
  r.entries.clear();
  r.skipped.clear();
  r.empty_meanings = 0;
  return r;
}

std::string snippet(const QString& s) { return normalize(s).left(40).toStdString(); }

}  // namespace

FileRead read_bytes(std::string_view bytes, const std::string& path) {
  FileRead r;
  r.path = path;
  if (static_cast<std::int64_t>(bytes.size()) > kMaxFileBytes) return refused(r, ReadError::kTooLarge);
  Decoded decoded = decode(bytes);
  r.encoding = decoded.encoding;
  if (decoded.error != ReadError::kNone) return refused(r, decoded.error, decoded.detail);
  if (decoded.text.count(u'\n') >= kMaxLines) return refused(r, ReadError::kTooManyLines);

  Parsed parsed = parse(decoded.text);
  decoded.text = QString();  // the rows hold what is needed
  r.format = parsed.format;
  r.separator = parsed.separator;
  r.header = parsed.header;
  if (parsed.error != ReadError::kNone) return refused(r, parsed.error, parsed.detail);

  const std::string name = file_name(path);
  // Views of the names taken, in r.entries (reserved: it never moves).
  std::unordered_set<std::string_view> seen;
  seen.reserve(parsed.rows.size());
  r.entries.reserve(parsed.rows.size());
  for (Row& row : parsed.rows) {
    SkippedLine skip{name, row.line, parsed.items, SkipReason::kUnreadable, SkippedLine::Why::kNone, {}};
    if (row.why != SkippedLine::Why::kNone) {
      skip.why = row.why;
      skip.detail = snippet(row.what);
      r.skipped.push_back(std::move(skip));
      continue;
    }
    std::string& utf8 = row.name;
    if (utf8.empty()) {
      skip.reason = SkipReason::kEmptyName;
      skip.detail = QString::fromStdString(row.meaning).left(40).toStdString();
      r.skipped.push_back(std::move(skip));
      continue;
    }
    const QString word = QString::fromStdString(utf8);
    if (word.size() > kMaxNameLength || word.count(u' ') >= kMaxNameWords) {
      skip.why = SkippedLine::Why::kTooLong;
      skip.detail = word.left(40).toStdString();
    } else if (!has_letter(utf8)) {
      skip.reason = SkipReason::kNoLetter;
      skip.detail = utf8;
    } else if (not_a_word(word)) {
      skip.why = SkippedLine::Why::kNotAWord;
      skip.detail = word.left(40).toStdString();
    } else if (seen.count(utf8)) {
      skip.reason = SkipReason::kDuplicate;
      skip.detail = utf8;
    } else {
      Entry e{std::move(utf8), std::move(row.meaning), row.line};
      if (e.meaning.empty()) ++r.empty_meanings;
      r.entries.push_back(std::move(e));
      seen.insert(r.entries.back().name);
      continue;
    }
    r.skipped.push_back(std::move(skip));
  }
  if (r.entries.empty()) {
    FileRead empty = refused(r, ReadError::kNoWords);
    empty.skipped = std::move(r.skipped);  // they tell why nothing was found
    return empty;
  }
  return r;
}

FileRead read_file(const std::string& path) {
  FileRead r;
  r.path = path;
  std::error_code ec;
  const std::filesystem::path p(path);
  if (!std::filesystem::is_regular_file(p, ec)) return refused(r, ReadError::kCannotOpen);
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  if (ec) return refused(r, ReadError::kCannotOpen);
  if (size > static_cast<std::uintmax_t>(kMaxFileBytes)) return refused(r, ReadError::kTooLarge);
  std::ifstream in(p, std::ios::binary);
  if (!in) return refused(r, ReadError::kCannotOpen);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return refused(r, ReadError::kCannotOpen);
  return read_bytes(bytes, path);
}

}  // namespace vd::wordbook
