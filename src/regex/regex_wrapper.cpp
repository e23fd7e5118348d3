#include "regex/regex_wrapper.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/pattern_syntax.h"
#include "text/gbk_table.h"
#include "text/texts.h"

namespace vd {
namespace {

// GBK -> UTF-16 one character at a time, so that each UTF-16 unit knows the
// bytes it came from. The mapping is the text layer's table, with one
// addition: a lead byte followed by a trail byte is one character even where
// the table has none for it (the user-defined areas and the table's holes),
// since taken apart, its trail byte, which can equal an ASCII letter, would
// be matched on its own. Each such pair gets a private-use code of its own,
// so that it matches itself only (the table maps no pair into that area, and
// the area has room for all of them).
class Characters {
 public:
  static const Characters& get() {
    static const Characters characters;
    return characters;
  }
  // 0 when the two bytes are not one character (the second is no trail byte).
  char16_t pair(unsigned char lead, unsigned char trail) const {
    return gbk::is_pair(lead, trail) ? pairs_[gbk::pair_index(lead, trail)] : char16_t{0};
  }
  char16_t single(unsigned char b) const {
    if (b < 0x80) return b;
    char16_t c = gbk::table().single[b - 0x80];
    return c ? c : char16_t{0xFFFD};
  }

 private:
  Characters() : pairs_(gbk::table().pair) {
    char16_t next_private = 0xE000;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        char16_t& c = pairs_[gbk::pair_index(lead, trail)];
        if (trail != 0x7F && c == 0 && next_private <= 0xF8FF) c = next_private++;
      }
  }
  std::array<char16_t, gbk::kPairCount> pairs_;
};

// The subject as UTF-16 units, with the byte offset at which each unit's
// character begins (one entry more for the end).
void decode(const Text& text, std::u16string& units, std::vector<int32_t>* offsets) {
  const Characters& table = Characters::get();
  units.clear();
  units.reserve(text.size());
  if (offsets) {
    offsets->clear();
    offsets->reserve(text.size() + 1);
  }
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    char16_t c = table.single(b);
    if (b >= 0x81 && i + 1 < text.size()) {
      if (char16_t p = table.pair(b, static_cast<unsigned char>(text[i + 1]))) {
        c = p;
        len = 2;
      }
    }
    if (offsets) offsets->push_back(static_cast<int32_t>(i));
    units.push_back(c);
    i += len;
  }
  if (offsets) offsets->push_back(static_cast<int32_t>(text.size()));
}

// PCRE2 reads and runs the expressions, over the UTF-16 form of the texts.
// These options (with the rewrite of regex/pattern_syntax.h) make it an
// ECMAScript engine.
constexpr uint32_t kEcmaScriptOptions =
    PCRE2_UTF |                  // a unit is a character: letters fold case beyond ASCII
    PCRE2_NEVER_UCP |            // \d, \w and \b know ASCII only
    PCRE2_ALT_BSUX |             // \xHH and \uHHHH; without their hex digits, the letters x and u
    PCRE2_ALLOW_EMPTY_CLASS |    // "[^]" matches any character
    PCRE2_MATCH_UNSET_BACKREF |  // a back reference to a group that took no part matches the empty text
    PCRE2_DOLLAR_ENDONLY;        // "$" without multiline: the very end only, not before a last line break

// The bounds of one search, each a failed execute when crossed. The work
// bound counts PCRE2's steps from each position where a match is tried; the
// memory bound caps the backtracking stack, which PCRE2 keeps on the heap
// (never on the thread's stack).
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr uint32_t kGroupNestingLimit = 250;

struct Pcre2Free {
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
template <class T>
using Pcre2 = std::unique_ptr<T, Pcre2Free>;

PCRE2_SPTR units_of(const std::u16string& s) { return reinterpret_cast<PCRE2_SPTR>(s.data()); }

// nullptr when the pattern is not a valid expression.
Pcre2<pcre2_code> compile(const std::u16string& pattern, const RegexOptions& options) {
  std::optional<re::Pcre2Syntax> syntax = re::to_pcre2_syntax(pattern, options.multiline);
  if (!syntax) return nullptr;
  Pcre2<pcre2_compile_context> context(pcre2_compile_context_create(nullptr));
  if (!context) return nullptr;
  pcre2_set_parens_nest_limit(context.get(), kGroupNestingLimit);
  uint32_t flags = kEcmaScriptOptions;
  if (!options.case_sensitive) flags |= PCRE2_CASELESS;
  // PCRE2 10.42 counts a lookahead's first character as one that the match
  // consumes when it works out where a match may start, and so misses
  // matches ("(?=a)x*a" in "Ba"); such patterns run without those shortcuts.
  if (syntax->has_lookahead) flags |= PCRE2_NO_START_OPTIMIZE;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  return Pcre2<pcre2_code>(
      pcre2_compile(units_of(syntax->pattern), syntax->pattern.size(), flags, &error, &error_offset, context.get()));
}

Text replace_all(const Text& s, std::string_view from, std::string_view to) {
  Text out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = s.find(from, at)) != Text::npos; at = hit + from.size()) {
    out.append(s, at, hit - at);
    out.append(to);
  }
  out.append(s, at, Text::npos);
  return out;
}

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
unsigned char ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Does `needle` stand at byte `at` of `hay`, character by character?
bool text_at(const Text& hay, std::size_t at, const Text& needle, bool ignore_case) {
  std::size_t i = 0;
  while (i < needle.size()) {
    std::size_t n_len = gbk::char_length(needle, i);
    if (at + i >= hay.size()) return false;
    std::size_t h_len = gbk::char_length(hay, at + i);
    if (n_len != h_len || at + i + h_len > hay.size()) return false;
    if (n_len == 1) {
      unsigned char a = static_cast<unsigned char>(hay[at + i]), b = static_cast<unsigned char>(needle[i]);
      if (ignore_case && is_ascii_letter(a) ? ascii_lower(a) != ascii_lower(b) : a != b) return false;
    } else if (hay.compare(at + i, 2, needle, i, 2) != 0) {
      return false;
    }
    i += n_len;
  }
  return true;
}

// The byte offset at which the search for a match's text begins: the offset
// numerically equal to the match's character index, moved on to the next
// character boundary (counted from the start of the subject) when it falls
// inside a double-byte character.
std::size_t search_start(const Text& hay, int32_t char_index) {
  std::size_t at = 0;
  while (at < hay.size() && at < static_cast<std::size_t>(char_index)) at += gbk::char_length(hay, at);
  return at;
}

// The byte offset of the first occurrence of `needle` in `hay` from byte
// `from` (a character boundary) on, stepping over characters whole; -2 when
// there is none.
int32_t find_text(const Text& hay, std::size_t from, const Text& needle, bool ignore_case) {
  for (std::size_t at = from; at + needle.size() <= hay.size();) {
    if (text_at(hay, at, needle, ignore_case)) return static_cast<int32_t>(at);
    if (at >= hay.size()) break;
    at += gbk::char_length(hay, at);
  }
  return -2;
}

}  // namespace

struct RegexWrapper::Expression {
  Text pattern;
  bool ignore_case = false;
};

struct RegexWrapper::MatchList {
  int groups = 0;
  // Per match, 2 * (groups + 1) byte offsets into the subject: the match's
  // begin and end, then each group's (-1 for a group that took no part).
  std::vector<int32_t> spans;
  // Per match, its character index: the number of characters before it (a
  // double-byte character counts one).
  std::vector<int32_t> first_index;
  std::size_t count() const { return spans.size() / (2 * (groups + 1)); }
  const int32_t* match(std::size_t i) const { return spans.data() + i * 2 * (groups + 1); }
};

RegexWrapper::RegexWrapper() = default;
RegexWrapper::~RegexWrapper() = default;
RegexWrapper::RegexWrapper(const RegexWrapper& other)
    : regex_(other.regex_), matches_(other.matches_), subject_(other.subject_) {}
RegexWrapper& RegexWrapper::operator=(const RegexWrapper& other) {
  if (this != &other) {
    regex_ = other.regex_;
    matches_ = other.matches_;
    subject_ = other.subject_;
  }
  return *this;
}

void RegexWrapper::destroy() {
  regex_.reset();
  matches_.reset();
  subject_.clear();
}

RegexWrapper RegexWrapper::copy() const { return RegexWrapper(*this); }

bool RegexWrapper::execute(const Text& pattern, const Text& subject, RegexOptions options) {
  regex_.reset();
  matches_.reset();

  auto expr = std::make_shared<Expression>();
  expr->pattern = options.quote_placeholder ? replace_all(pattern, texts().quote_placeholder, "\"") : pattern;
  expr->ignore_case = !options.case_sensitive;
  regex_ = expr;
  subject_ = subject;
  std::u16string pattern_units;
  decode(expr->pattern, pattern_units, nullptr);
  Pcre2<pcre2_code> code = compile(pattern_units, options);
  if (!code || subject_.size() >= INT32_MAX) return false;

  std::u16string units;
  std::vector<int32_t> offsets;
  decode(subject_, units, &offsets);
  Pcre2<pcre2_match_data> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  Pcre2<pcre2_match_context> limits(pcre2_match_context_create(nullptr));
  if (!data || !limits) return false;
  pcre2_set_match_limit(limits.get(), kMatchLimit);
  pcre2_set_heap_limit(limits.get(), kHeapLimitKiB);
  uint32_t groups = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);

  auto list = std::make_shared<MatchList>();
  list->groups = static_cast<int>(groups);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  std::size_t from = 0;
  while (from <= units.size()) {
    // The subject is well-formed UTF-16 by construction.
    int found =
        pcre2_match(code.get(), units_of(units), units.size(), from, PCRE2_NO_UTF_CHECK, data.get(), limits.get());
    if (found == PCRE2_ERROR_NOMATCH) break;
    if (found < 0) return false;  // a bound crossed
    for (uint32_t k = 0; k < 2 * (groups + 1); ++k)
      list->spans.push_back(ovector[k] == PCRE2_UNSET ? -1 : offsets[ovector[k]]);
    list->first_index.push_back(static_cast<int32_t>(ovector[0]));
    if (!options.global) break;
    // After an empty match the next search starts one character further on.
    from = ovector[1] + (ovector[1] == ovector[0] ? 1 : 0);
  }
  matches_ = list;
  return true;
}

void RegexWrapper::noop() {}

Text RegexWrapper::pattern() const { return regex_ ? regex_->pattern : Text{}; }

int32_t RegexWrapper::match_count() const {
  return matches_ ? static_cast<int32_t>(std::min<std::size_t>(matches_->count(), INT32_MAX)) : 0;
}

Text RegexWrapper::match_text(int32_t number, int32_t* position_out) const {
  if (number < 1 || number > match_count()) {
    if (position_out) *position_out = subject_.empty() ? -2 : 0;
    return {};
  }
  const int32_t* m = matches_->match(number - 1);
  Text t = subject_.substr(m[0], m[1] - m[0]);
  if (position_out)
    *position_out =
        find_text(subject_, search_start(subject_, matches_->first_index[number - 1]), t, regex_->ignore_case);
  return t;
}

Text RegexWrapper::submatch_text(int32_t match, int32_t group, int32_t* position_out) const {
  if (match < 1 || match > match_count() || group < 1 || group > matches_->groups) {
    if (position_out) *position_out = subject_.empty() ? -2 : 0;
    return {};
  }
  const int32_t* m = matches_->match(match - 1);
  int32_t b = m[2 * group], e = m[2 * group + 1];
  Text t = (b >= 0 && e >= b) ? subject_.substr(b, e - b) : Text{};
  if (position_out)
    *position_out =
        find_text(subject_, search_start(subject_, matches_->first_index[match - 1]), t, regex_->ignore_case);
  return t;
}

int32_t RegexWrapper::submatch_count() const { return match_count() > 0 ? matches_->groups : 0; }

Text RegexWrapper::replace(const Text& replacement) const {
  if (!regex_ || !matches_) return {};
  const MatchList& list = *matches_;
  auto group_text = [&](const int32_t* m, int g) {
    int32_t b = m[2 * g], e = m[2 * g + 1];
    return (b >= 0 && e >= b) ? std::string_view(subject_).substr(b, e - b) : std::string_view{};
  };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  Text out;
  std::size_t last = 0;
  for (std::size_t k = 0; k < list.count(); ++k) {
    const int32_t* m = list.match(k);
    out.append(subject_, last, m[0] - last);
    for (std::size_t i = 0; i < replacement.size();) {
      std::size_t len = gbk::char_length(replacement, i);
      if (replacement[i] != '$' || i + 1 >= replacement.size()) {
        out.append(replacement, i, len);
        i += len;
        continue;
      }
      char next = replacement[i + 1];
      if (next == '$') {
        out += '$';
        i += 2;
      } else if (next == '&') {
        out += group_text(m, 0);
        i += 2;
      } else if (next == '`') {
        out.append(subject_, 0, m[0]);
        i += 2;
      } else if (next == '\'') {
        out.append(subject_, m[1], Text::npos);
        i += 2;
      } else if (is_digit(next)) {
        int one = next - '0';
        int two =
            (i + 2 < replacement.size() && is_digit(replacement[i + 2])) ? one * 10 + (replacement[i + 2] - '0') : -1;
        if (two >= 1 && two <= list.groups) {
          out += group_text(m, two);
          i += 3;
        } else if (one >= 1 && one <= list.groups) {
          out += group_text(m, one);
          i += 2;
        } else {
          out += '$';
          i += 1;
        }
      } else {
        out += '$';
        i += 1;
      }
    }
    last = m[1];
  }
  out.append(subject_, last, Text::npos);
  return out;
}

}  // namespace vd
