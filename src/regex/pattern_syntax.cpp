#include "regex/pattern_syntax.h"

#include <algorithm>

namespace vd::re {
namespace {

// ECMAScript's white space and line terminators, which "\s" stands for
// (PCRE2's "\s" knows only the ASCII ones).
struct Range {
  char16_t first, last;
};
constexpr Range kWhiteSpace[] = {{0x09, 0x0D},     {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680},
                                 {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F},
                                 {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};

// A character that is no line terminator of ECMAScript: what "." matches.
// Spelled out, it leaves PCRE2's newline conventions out of play (they take
// CR LF as one line break, which ECMAScript does not).
constexpr std::u16string_view kNotLineTerminator = u"[^\\n\\r\\u2028\\u2029]";

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_octal(char16_t c) { return c >= u'0' && c <= u'7'; }
bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// The class escapes that both languages read alike: \d \D \w \W (ASCII only in both).
bool is_shared_class_escape(char16_t c) { return c == u'd' || c == u'D' || c == u'w' || c == u'W'; }
bool is_class_escape(char16_t c) { return is_shared_class_escape(c) || c == u's' || c == u'S'; }

class Rewriter {
 public:
  Rewriter(std::u16string_view p, bool multiline) : p_(p), multiline_(multiline), groups_(count_groups(p)) {}

  std::optional<Pcre2Syntax> run() {
    while (i_ < p_.size()) {
      if (!term()) return std::nullopt;
    }
    return Pcre2Syntax{std::move(out_), has_lookahead_};
  }

 private:
  // What came just before, for telling where a quantifier may stand.
  enum class Last { nothing, atom, assertion, quantifier, lazy_quantifier };

  // Capturing groups of the whole pattern: a "\N" above their number is an
  // octal escape, not a back reference.
  static int count_groups(std::u16string_view p) {
    int n = 0;
    bool in_class = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i] == u'\\')
        ++i;
      else if (in_class)
        in_class = p[i] != u']';
      else if (p[i] == u'[')
        in_class = true;
      else if (p[i] == u'(' && (i + 1 >= p.size() || p[i + 1] != u'?'))
        ++n;
    }
    return n;
  }

  char16_t at(std::size_t k) const { return k < p_.size() ? p_[k] : char16_t{0}; }
  bool more(std::size_t k) const { return k < p_.size(); }

  // One character that stands for itself, written so that PCRE2 reads it so.
  void literal(char16_t c) {
    if (c < 0x80 && !is_ascii_letter(c) && !is_digit(c)) out_ += u'\\';
    out_ += c;
  }

  void white_space(bool negated, bool in_class) {
    if (!in_class) out_ += negated ? u"[^" : u"[";
    auto add = [&](char16_t first, char16_t last) {
      literal(first);
      if (last != first) {
        out_ += u'-';
        literal(last);
      }
    };
    if (!negated || !in_class) {
      for (Range r : kWhiteSpace) add(r.first, r.last);
    } else {  // the complement, as ranges that a class can hold
      char16_t next = 0;
      for (Range r : kWhiteSpace) {
        if (r.first > next) add(next, r.first - 1);
        next = r.last + 1;
      }
      add(next, 0xFFFF);
    }
    if (!in_class) out_ += u']';
  }

  // A legacy octal escape at i_ (its first digit): up to three digits, at most 0377.
  char16_t octal() {
    char16_t v = 0;
    std::size_t digits = at(i_) <= u'3' ? 3 : 2;
    for (std::size_t k = 0; k < digits && more(i_) && is_octal(at(i_)); ++k) v = v * 8 + (p_[i_++] - u'0');
    return v;
  }

  // "\c": a control letter (in a class also a digit or "_") gives a control
  // character; otherwise the backslash stands for itself and the "c" follows.
  void control(bool in_class) {
    char16_t l = at(i_ + 1);
    if (more(i_ + 1) && (is_ascii_letter(l) || (in_class && (is_digit(l) || l == u'_')))) {
      literal(l % 32);
      i_ += 2;
    } else {
      out_ += u"\\\\";
    }
  }

  // The escapes that stand for one character, in and out of classes; i_ is
  // after the backslash.
  void character_escape(bool in_class) {
    char16_t c = p_[i_];
    switch (c) {
      case u'f':
      case u'n':
      case u'r':
      case u't':
      case u'x':  // \xHH and \uHHHH as PCRE2_ALT_BSUX reads them: the letter without its hex digits
      case u'u':
        out_ += u'\\';
        out_ += c;
        ++i_;
        return;
      case u'v':
        literal(0x0B);  // PCRE2's \v is a class of vertical space
        ++i_;
        return;
      case u'c':
        control(in_class);
        return;
      default:
        break;
    }
    if (is_octal(c)) {
      literal(octal());
    } else if (is_ascii_letter(c) || is_digit(c)) {
      // An identity escape: the letter itself. This turns off PCRE2's own
      // escapes (\A \z \h \p \Q \K \g \k ...) and gives \8 and \9 their digit.
      out_ += c;
      ++i_;
    } else {
      literal(c);
      ++i_;
    }
  }

  bool escape() {
    ++i_;  // the backslash
    if (!more(i_)) return false;
    char16_t c = p_[i_];
    last_ = Last::atom;
    if (c == u'b' || c == u'B') {
      out_ += u'\\';
      out_ += c;
      ++i_;
      last_ = Last::assertion;
    } else if (is_shared_class_escape(c)) {
      out_ += u'\\';
      out_ += c;
      ++i_;
    } else if (c == u's' || c == u'S') {
      white_space(c == u'S', false);
      ++i_;
    } else if (c >= u'1' && c <= u'9') {
      // A back reference when the number names a group, else an octal escape
      // (or, from 8 on, the digit itself).
      std::size_t end = i_;
      long long n = 0;
      while (more(end) && is_digit(at(end))) n = std::min<long long>(n * 10 + (p_[end++] - u'0'), 1'000'000);
      if (n <= groups_) {
        out_ += u"\\g{" + std::u16string(p_.substr(i_, end - i_)) + u"}";
        i_ = end;
      } else {
        character_escape(false);
      }
    } else {
      character_escape(false);
    }
    return true;
  }

  bool character_class() {
    ++i_;
    bool negated = at(i_) == u'^';
    if (negated) ++i_;
    if (at(i_) == u']') {
      // "[^]", any character, as PCRE2_ALLOW_EMPTY_CLASS reads it; "[]", no
      // character, as a lookahead that fails (PCRE2 10.42 never lets a
      // repeated "[]" match zero times).
      out_ += negated ? u"[^]" : u"(?!)";
      ++i_;
      return true;
    }
    out_ += negated ? u"[^" : u"[";
    bool after_class_escape = false;
    while (more(i_)) {
      char16_t c = p_[i_];
      if (c == u']') {
        out_ += u']';
        ++i_;
        return true;
      }
      bool class_escape = c == u'\\' && is_class_escape(at(i_ + 1));
      if (c == u'-' && (after_class_escape || (at(i_ + 1) == u'\\' && is_class_escape(at(i_ + 2))))) {
        out_ += u"\\-";  // next to a class escape a hyphen stands for itself
        ++i_;
      } else if (c == u'[') {
        out_ += u"\\[";  // no POSIX class such as [:alpha:]
        ++i_;
      } else if (c != u'\\') {
        out_ += c;
        ++i_;
      } else if (!more(i_ + 1)) {
        return false;
      } else if (class_escape) {
        char16_t e = p_[i_ + 1];
        if (is_shared_class_escape(e)) {
          out_ += u'\\';
          out_ += e;
        } else {
          white_space(e == u'S', true);
        }
        i_ += 2;
      } else if (at(i_ + 1) == u'b') {
        out_ += u"\\b";  // a backspace, in both languages
        i_ += 2;
      } else {
        ++i_;
        character_escape(true);
      }
      after_class_escape = class_escape;
    }
    return false;  // no closing "]"
  }

  // {n}, {n,} or {n,m} at i_; its length, or 0 when the text there is not one.
  std::size_t counted_quantifier() const {
    std::size_t k = i_ + 1;
    auto digits = [&] {
      std::size_t start = k;
      while (more(k) && is_digit(at(k))) ++k;
      return k > start;
    };
    if (!digits()) return 0;
    if (at(k) == u',') {
      ++k;
      digits();
    }
    return at(k) == u'}' ? k + 1 - i_ : 0;
  }

  bool term() {
    char16_t c = p_[i_];
    std::size_t counted = c == u'{' ? counted_quantifier() : 0;
    if (c == u'*' || c == u'+' || c == u'?' || counted) {
      if (c == u'?' && last_ == Last::quantifier) {
        last_ = Last::lazy_quantifier;
      } else if (last_ == Last::assertion || last_ == Last::quantifier || last_ == Last::lazy_quantifier) {
        return false;  // nothing to repeat (PCRE2 would read a possessive "+" or repeat an assertion)
      } else {
        last_ = Last::quantifier;
      }
      std::size_t length = counted ? counted : 1;
      out_.append(p_.substr(i_, length));
      i_ += length;
      return true;
    }
    switch (c) {
      case u'\\':
        return escape();
      case u'(':
        if (at(i_ + 1) == u'*') return false;  // PCRE2's verbs; nothing to repeat in ECMAScript
        if (at(i_ + 1) == u'?') {
          char16_t kind = at(i_ + 2);
          if (kind != u':' && kind != u'=' && kind != u'!') return false;
          has_lookahead_ = has_lookahead_ || kind != u':';
          out_.append(p_.substr(i_, 3));
          i_ += 3;
        } else {
          out_ += u'(';
          ++i_;
        }
        last_ = Last::nothing;
        return true;
      case u'|':
        out_ += u'|';
        ++i_;
        last_ = Last::nothing;
        return true;
      case u'^':
      case u'$':
        // Without multiline "^" and "$" are PCRE2's (with PCRE2_DOLLAR_ENDONLY);
        // with it, the line terminators are spelled out, as for ".".
        if (!multiline_) {
          out_ += c;
        } else {
          out_ += c == u'^' ? u"(?<!" : u"(?!";  // no character before, or after, but a line terminator
          out_ += kNotLineTerminator;
          out_ += u')';
        }
        ++i_;
        last_ = Last::assertion;
        return true;
      case u'.':
        out_ += kNotLineTerminator;
        ++i_;
        last_ = Last::atom;
        return true;
      case u'[':
        last_ = Last::atom;
        return character_class();
      case u')':
        out_ += c;
        ++i_;
        last_ = Last::atom;
        return true;
      default:  // "{" that is no quantifier, "}" and "]" stand for themselves
        literal(c);
        ++i_;
        last_ = Last::atom;
        return true;
    }
  }

  std::u16string_view p_;
  bool multiline_;
  int groups_;
  std::size_t i_ = 0;
  Last last_ = Last::nothing;
  bool has_lookahead_ = false;
  std::u16string out_;
};

}  // namespace

std::optional<Pcre2Syntax> to_pcre2_syntax(std::u16string_view pattern, bool multiline) {
  return Rewriter(pattern, multiline).run();
}

}  // namespace vd::re
