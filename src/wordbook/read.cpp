// Reading one word list: its bytes, their encoding, the format, then each
// word normalized and checked (a name, a letter in it, not seen before).
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "wordbook/internal.h"

namespace vd::wordbook {
namespace detail {

namespace {

using namespace Qt::Literals::StringLiterals;

// Longer than any word or phrase a learner drills.
constexpr std::size_t kMaxNameLength = 100;  // UTF-16 units
constexpr std::ptrdiff_t kMaxNameWords = 8;

// A name that holds what no English word or phrase does: markup and code
// signs, or Chinese (a line of some other text, or columns the wrong way
// round). Spaces, hyphens, apostrophes, dots, commas, brackets, slashes,
// digits and accented letters all occur in word books.
bool not_a_word(std::string_view name) {
  static constexpr std::string_view kSigns = ":;=<>@#$%^*_+|\\{}[]~`\"";
  bool found = false;
  each_code_point(name, [&](char32_t u, int) {
    if ((u < 0x80 && kSigns.find(static_cast<char>(u)) != std::string_view::npos) || chinese(u)) found = true;
  });
  return found;
}

// The length in UTF-16 units, as a QString of it would have.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    units += (b & 0xC0) != 0x80;  // one for each character ...
    units += b >= 0xF0;           // ... and one more for each beyond U+FFFF
  }
  return units;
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

QString to_qstring(std::string_view utf8) {
  // QString::fromUtf8 would drop a byte-order mark at the start.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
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

std::string normalize_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool space = false;  // white space since the last character kept
  std::size_t at = 0;  // where the character starts
  each_code_point(utf8, [&](char32_t c, int n) {
    const std::size_t start = at;
    at += static_cast<std::size_t>(n);
    if (c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF) return;  // zero-width marks
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return;
    if (c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : QChar::isSpace(c)) {
      space = true;
      return;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out.append(utf8, start, static_cast<std::size_t>(n));
  });
  return out;
}

bool has_letter(std::string_view utf8) { return std::any_of(utf8.begin(), utf8.end(), ascii_letter); }

bool is_phrase(std::string_view utf8) { return !std::all_of(utf8.begin(), utf8.end(), ascii_letter); }

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace detail

namespace {

using namespace detail;

FileRead refused(FileRead r, ReadError error, std::string detail = {}) {
  r.error = error;
  r.error_detail = std::move(detail);
  std::vector<Entry>().swap(r.entries);
  r.skipped.clear();
  r.empty_meanings = 0;
  return r;
}

std::string snippet(const QString& s) { return normalize(s).left(40).toStdString(); }
std::string start_of(const std::string& utf8) { return QString::fromStdString(utf8).left(40).toStdString(); }

// Checks each row as it comes and keeps it as an entry, or as a skipped line
// that tells why it was left out.
class Entries : public RowSink {
 public:
  Entries(FileRead& r, const std::string& path) : r_(r), file_(file_name(path)), seen_(EntryName{&r.entries}) {}

  void expect(std::size_t rows) override { r_.entries.reserve(rows); }

  void add(Row& row) override {
    SkippedLine skip{file_, row.line, false, SkipReason::kUnreadable, SkippedLine::Why::kNone, {}};
    if (row.why != SkippedLine::Why::kNone) {
      skip.why = row.why;
      skip.detail = snippet(row.what);
      r_.skipped.push_back(std::move(skip));
      return;
    }
    const std::string& name = row.name;
    if (name.empty()) {
      skip.reason = SkipReason::kEmptyName;
      skip.detail = start_of(row.meaning);
    } else if (utf16_length(name) > kMaxNameLength || std::count(name.begin(), name.end(), ' ') >= kMaxNameWords) {
      skip.why = SkippedLine::Why::kTooLong;
      skip.detail = start_of(name);
    } else if (!has_letter(name)) {
      skip.reason = SkipReason::kNoLetter;
      skip.detail = name;
    } else if (not_a_word(name)) {
      skip.why = SkippedLine::Why::kNotAWord;
      skip.detail = start_of(name);
    } else if (seen_.find(name)) {
      skip.reason = SkipReason::kDuplicate;
      skip.detail = name;
    } else {
      if (row.meaning.empty()) ++r_.empty_meanings;
      r_.entries.push_back({std::move(row.name), std::move(row.meaning), row.line});
      const std::size_t place = r_.entries.size() - 1;
      seen_.insert(r_.entries[place].name, static_cast<uint32_t>(place));
      return;
    }
    r_.skipped.push_back(std::move(skip));
  }

 private:
  struct EntryName {
    const std::vector<Entry>* entries;
    std::string_view operator()(uint32_t i) const { return (*entries)[i].name; }
  };

  FileRead& r_;
  const std::string file_;
  NameIndex<EntryName> seen_;  // the names taken
};

}  // namespace

FileRead read_bytes(std::string_view bytes, const std::string& path) {
  FileRead r;
  r.path = path;
  if (static_cast<std::int64_t>(bytes.size()) > kMaxFileBytes) return refused(std::move(r), ReadError::kTooLarge);
  Parsed parsed;
  {
    const Decoded decoded = decode(bytes);
    r.encoding = decoded.encoding;
    if (decoded.error != ReadError::kNone) return refused(std::move(r), decoded.error, decoded.detail);
    const std::string_view text = decoded.text();
    if (std::count(text.begin(), text.end(), '\n') >= kMaxLines) {
      return refused(std::move(r), ReadError::kTooManyLines);
    }
    Entries entries(r, path);
    parsed = parse(decoded, entries);
  }  // the text goes: the entries hold what is needed
  r.format = parsed.format;
  r.separator = parsed.separator;
  r.header = parsed.header;
  if (parsed.error != ReadError::kNone) return refused(std::move(r), parsed.error, parsed.detail);
  for (SkippedLine& s : r.skipped) s.item = parsed.items;
  if (r.entries.empty()) {
    std::vector<SkippedLine> skipped = std::move(r.skipped);  // they tell why nothing was found
    FileRead empty = refused(std::move(r), ReadError::kNoWords);
    empty.skipped = std::move(skipped);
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
