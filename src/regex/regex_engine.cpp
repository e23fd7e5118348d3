#include "regex/regex_engine.h"

#include <algorithm>
#include <climits>

namespace vd::re {
namespace {

// Limits that keep a hostile pattern or subject from taking the process down.
constexpr int kMaxNesting = 200;               // groups within groups
constexpr std::size_t kMaxProgram = 200'000;   // instructions after expanding counted repeats
constexpr std::size_t kMaxFrames = 4'000'000;  // backtracking stack entries (16 bytes each)

// ---------------------------------------------------------------- characters

bool is_line_terminator(uint32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }

bool is_word_char(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Simple case mapping for the scripts a learner's answer may contain: ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin letters.
// As in ECMAScript, no character outside ASCII maps onto an ASCII one.
uint32_t to_upper(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    bool odd_lower = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (odd_lower) return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
  return c;
}

uint32_t to_lower(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    uint32_t l = (c & 1) ? c : c + 1;  // candidates: the neighbour above or itself
    uint32_t l2 = (c & 1) ? c + 1 : c;
    if (to_upper(l) == c && l != c) return l;
    if (to_upper(l2) == c && l2 != c) return l2;
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

// ---------------------------------------------------------------- sets

struct Range {
  uint32_t lo, hi;  // both included
};

class CharSet {
 public:
  bool negated = false;  // matches what the ranges do not hold

  void add(uint32_t lo, uint32_t hi) { ranges_.push_back({lo, hi}); }
  void add(const CharSet& other) { ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end()); }
  void normalize() {
    std::sort(ranges_.begin(), ranges_.end(), [](Range a, Range b) { return a.lo < b.lo; });
    std::vector<Range> merged;
    for (Range r : ranges_) {
      if (!merged.empty() && r.lo <= merged.back().hi + 1)
        merged.back().hi = std::max(merged.back().hi, r.hi);
      else
        merged.push_back(r);
    }
    ranges_ = std::move(merged);
  }
  CharSet complement() const {
    CharSet copy = *this;
    copy.normalize();
    CharSet out;
    uint32_t next = 0;
    for (Range r : copy.ranges_) {
      if (r.lo > next) out.add(next, r.lo - 1);
      next = r.hi + 1;
    }
    if (next <= 0xFFFF) out.add(next, 0xFFFF);
    return out;
  }
  bool contains(uint32_t c) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c, [](uint32_t v, Range r) { return v < r.lo; });
    return it != ranges_.begin() && c <= std::prev(it)->hi;
  }

 private:
  std::vector<Range> ranges_;
};

CharSet digit_set() {
  CharSet s;
  s.add('0', '9');
  return s;
}
CharSet word_set() {
  CharSet s;
  s.add('0', '9');
  s.add('A', 'Z');
  s.add('_', '_');
  s.add('a', 'z');
  return s;
}
CharSet space_set() {
  CharSet s;
  for (uint32_t c :
       {0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x20u, 0xA0u, 0x1680u, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u, 0xFEFFu})
    s.add(c, c);
  s.add(0x2000, 0x200A);
  return s;
}

// ---------------------------------------------------------------- the tree

enum class Kind {
  empty,
  chr,
  any,
  set,
  seq,
  alt,
  group,
  look,
  bol,
  eol,
  word_boundary,
  not_word_boundary,
  backref,
  repeat
};

struct Node {
  Kind kind = Kind::empty;
  uint32_t ch = 0;       // chr
  int index = -1;        // set: index into the sets; group: capture number (-1 none); backref: group
  bool flag = false;     // look: negative; repeat: greedy
  int min = 0, max = 0;  // repeat; max -1 for no bound
  int first_group = 0;   // repeat: the captures inside, [first_group, end_group)
  int end_group = 0;
  std::vector<std::unique_ptr<Node>> kids;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr make(Kind k) {
  auto n = std::make_unique<Node>();
  n->kind = k;
  return n;
}

// Capturing groups of a pattern, counted before parsing so that "\12" can be
// told apart from an octal escape.
int count_groups(std::u16string_view p) {
  int n = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    if (c == u'\\') {
      ++i;
    } else if (in_class) {
      if (c == u']') in_class = false;
    } else if (c == u'[') {
      in_class = true;
    } else if (c == u'(' && (i + 1 >= p.size() || p[i + 1] != u'?')) {
      ++n;
    }
  }
  return n;
}

class Parser {
 public:
  Parser(std::u16string_view p, bool ignore_case, std::vector<CharSet>& sets)
      : p_(p), icase_(ignore_case), sets_(sets), total_groups_(count_groups(p)) {}

  NodePtr parse() {
    NodePtr n = disjunction(0);
    if (ok_ && i_ != p_.size()) ok_ = false;  // a ")" without its "("
    return ok_ ? std::move(n) : nullptr;
  }
  int groups() const { return next_group_ - 1; }

 private:
  bool at_end() const { return i_ >= p_.size(); }
  char16_t peek(std::size_t ahead = 0) const { return i_ + ahead < p_.size() ? p_[i_ + ahead] : 0; }
  bool more(std::size_t ahead = 0) const { return i_ + ahead < p_.size(); }
  NodePtr fail() {
    ok_ = false;
    return nullptr;
  }

  NodePtr disjunction(int depth) {
    if (depth > kMaxNesting) return fail();
    NodePtr first = alternative(depth);
    if (!ok_) return nullptr;
    if (at_end() || peek() != u'|') return first;
    NodePtr alt = make(Kind::alt);
    alt->kids.push_back(std::move(first));
    while (ok_ && !at_end() && peek() == u'|') {
      ++i_;
      alt->kids.push_back(alternative(depth));
    }
    return ok_ ? std::move(alt) : nullptr;
  }

  NodePtr alternative(int depth) {
    NodePtr seq = make(Kind::seq);
    while (ok_ && !at_end() && peek() != u'|' && peek() != u')') {
      NodePtr t = term(depth);
      if (!ok_) return nullptr;
      seq->kids.push_back(std::move(t));
    }
    if (seq->kids.size() == 1) return std::move(seq->kids[0]);
    return seq;
  }

  // {n}, {n,}, {n,m} at i_ (not consumed); false when the text there is not one.
  bool counted_quantifier_at(std::size_t at, int& min, int& max, std::size_t& end) const {
    std::size_t j = at;
    if (j >= p_.size() || p_[j] != u'{') return false;
    ++j;
    auto number = [&](int& out) {
      std::size_t start = j;
      long long v = 0;
      while (j < p_.size() && p_[j] >= u'0' && p_[j] <= u'9') {
        v = std::min<long long>(v * 10 + (p_[j] - u'0'), INT_MAX);
        ++j;
      }
      out = static_cast<int>(v);
      return j > start;
    };
    if (!number(min)) return false;
    max = min;
    if (j < p_.size() && p_[j] == u',') {
      ++j;
      if (!number(max)) max = -1;
    }
    if (j >= p_.size() || p_[j] != u'}') return false;
    end = j + 1;
    return true;
  }

  bool quantifier_next() const {
    char16_t c = peek();
    if (at_end()) return false;
    if (c == u'*' || c == u'+' || c == u'?') return true;
    int a, b;
    std::size_t e;
    return c == u'{' && counted_quantifier_at(i_, a, b, e);
  }

  NodePtr term(int depth) {
    char16_t c = peek();
    NodePtr atom;
    bool quantifiable = true;
    int groups_before = next_group_;
    switch (c) {
      case u'^':
        ++i_;
        atom = make(Kind::bol);
        quantifiable = false;
        break;
      case u'$':
        ++i_;
        atom = make(Kind::eol);
        quantifiable = false;
        break;
      case u'(': {
        ++i_;
        if (peek() == u'?') {
          char16_t k = peek(1);
          if (k != u':' && k != u'=' && k != u'!') return fail();
          i_ += 2;
          NodePtr inner = disjunction(depth + 1);
          if (!ok_ || peek() != u')' || at_end()) return fail();
          ++i_;
          if (k == u':') {
            atom = std::move(inner);
          } else {
            atom = make(Kind::look);
            atom->flag = k == u'!';
            atom->kids.push_back(std::move(inner));
          }
        } else {
          int number = next_group_++;
          NodePtr inner = disjunction(depth + 1);
          if (!ok_ || at_end() || peek() != u')') return fail();
          ++i_;
          atom = make(Kind::group);
          atom->index = number;
          atom->kids.push_back(std::move(inner));
        }
        break;
      }
      case u'.':
        ++i_;
        atom = make(Kind::any);
        break;
      case u'[':
        atom = character_class();
        break;
      case u'\\':
        if (!more(1)) return fail();
        if (peek(1) == u'b' || peek(1) == u'B') {
          atom = make(peek(1) == u'b' ? Kind::word_boundary : Kind::not_word_boundary);
          i_ += 2;
          quantifiable = false;
        } else {
          ++i_;
          atom = atom_escape();
        }
        break;
      case u'*':
      case u'+':
      case u'?':
        return fail();  // nothing to repeat
      case u'{': {
        int a, b;
        std::size_t e;
        if (counted_quantifier_at(i_, a, b, e)) return fail();
        ++i_;
        atom = literal(u'{');
        break;
      }
      default:
        ++i_;
        atom = literal(c);
        break;
    }
    if (!ok_ || !atom) return fail();
    if (!quantifier_next()) return atom;
    if (!quantifiable) return fail();
    int min = 0, max = -1;
    char16_t q = peek();
    if (q == u'*') {
      ++i_;
    } else if (q == u'+') {
      min = 1;
      ++i_;
    } else if (q == u'?') {
      max = 1;
      ++i_;
    } else {
      std::size_t e = i_;
      counted_quantifier_at(i_, min, max, e);
      i_ = e;
      if (max != -1 && min > max) return fail();
    }
    bool greedy = true;
    if (!at_end() && peek() == u'?') {
      greedy = false;
      ++i_;
    }
    NodePtr rep = make(Kind::repeat);
    rep->min = min;
    rep->max = max;
    rep->flag = greedy;
    rep->first_group = groups_before;
    rep->end_group = next_group_;
    rep->kids.push_back(std::move(atom));
    return rep;
  }

  NodePtr literal(uint32_t c) {
    NodePtr n = make(Kind::chr);
    n->ch = icase_ ? to_upper(c) : c;
    return n;
  }

  NodePtr set_node(const CharSet& s) {
    NodePtr n = make(Kind::set);
    CharSet copy = s;
    copy.normalize();
    sets_.push_back(std::move(copy));
    n->index = static_cast<int>(sets_.size()) - 1;
    return n;
  }

  static int hex_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  // Octal escape (the web-compatibility form): up to three octal digits, at
  // most 0377. i_ is at the first digit.
  uint32_t octal() {
    uint32_t v = 0;
    int digits = 0;
    int max_digits = (peek() <= u'3') ? 3 : 2;
    while (digits < max_digits && more() && peek() >= u'0' && peek() <= u'7') {
      v = v * 8 + (peek() - u'0');
      ++i_;
      ++digits;
    }
    return v;
  }

  // A class escape (\d \D \s \S \w \W) at i_ (after the backslash).
  bool class_escape(CharSet& out) {
    char16_t c = peek();
    switch (c) {
      case u'd':
        out = digit_set();
        break;
      case u'D':
        out = digit_set().complement();
        break;
      case u's':
        out = space_set();
        break;
      case u'S':
        out = space_set().complement();
        break;
      case u'w':
        out = word_set();
        break;
      case u'W':
        out = word_set().complement();
        break;
      default:
        return false;
    }
    ++i_;
    return true;
  }

  // A character escape at i_ (after the backslash); the character it stands for.
  uint32_t character_escape(bool in_class) {
    char16_t c = peek();
    ++i_;
    switch (c) {
      case u'f':
        return 0x0C;
      case u'n':
        return 0x0A;
      case u'r':
        return 0x0D;
      case u't':
        return 0x09;
      case u'v':
        return 0x0B;
      case u'c': {
        char16_t l = peek();
        bool letter = (l >= u'a' && l <= u'z') || (l >= u'A' && l <= u'Z');
        bool in_class_extra = in_class && ((l >= u'0' && l <= u'9') || l == u'_');
        if (more() && (letter || in_class_extra)) {
          ++i_;
          return l % 32;
        }
        --i_;  // "\c" without a control letter stands for a backslash; the "c" follows
        return u'\\';
      }
      case u'x':
      case u'u': {
        int n = c == u'x' ? 2 : 4;
        uint32_t v = 0;
        for (int k = 0; k < n; ++k) {
          int h = hex_value(peek(k));
          if (!more(k) || h < 0) return c;  // not a hex escape: the letter itself
          v = v * 16 + h;
        }
        i_ += n;
        return v;
      }
      default:
        return c;
    }
  }

  NodePtr atom_escape() {
    CharSet s;
    if (class_escape(s)) return set_node(s);
    char16_t c = peek();
    if (c == u'0') return literal(octal());
    if (c >= u'1' && c <= u'9') {
      std::size_t start = i_;
      long long n = 0;
      while (more() && peek() >= u'0' && peek() <= u'9') {
        n = std::min<long long>(n * 10 + (peek() - u'0'), INT_MAX);
        ++i_;
      }
      if (n <= total_groups_) {
        NodePtr b = make(Kind::backref);
        b->index = static_cast<int>(n);
        return b;
      }
      i_ = start;
      if (c >= u'8') {
        ++i_;
        return literal(c);
      }
      return literal(octal());
    }
    return literal(character_escape(false));
  }

  // One member of a class: a character (set stays empty) or a class escape.
  bool class_atom(uint32_t& ch, CharSet& set, bool& is_set) {
    is_set = false;
    if (at_end()) return false;
    char16_t c = peek();
    if (c != u'\\') {
      ++i_;
      ch = c;
      return true;
    }
    ++i_;
    if (at_end()) return false;
    if (class_escape(set)) {
      is_set = true;
      return true;
    }
    c = peek();
    if (c == u'b') {
      ++i_;
      ch = 0x08;
    } else if (c >= u'0' && c <= u'7') {
      ch = octal();
    } else if (c == u'8' || c == u'9') {
      ++i_;
      ch = c;
    } else {
      ch = character_escape(true);
    }
    return true;
  }

  NodePtr character_class() {
    ++i_;  // "["
    bool negate = false;
    if (!at_end() && peek() == u'^') {
      negate = true;
      ++i_;
    }
    CharSet members;
    for (;;) {
      if (at_end()) return fail();
      if (peek() == u']') {
        ++i_;
        break;
      }
      uint32_t a = 0;
      CharSet aset;
      bool a_is_set;
      if (!class_atom(a, aset, a_is_set)) return fail();
      if (!at_end() && peek() == u'-' && more(1) && peek(1) != u']') {
        ++i_;
        uint32_t b = 0;
        CharSet bset;
        bool b_is_set;
        if (!class_atom(b, bset, b_is_set)) return fail();
        if (a_is_set || b_is_set) {  // "[\d-z]": the hyphen stands for itself
          a_is_set ? members.add(aset) : members.add(a, a);
          members.add(u'-', u'-');
          b_is_set ? members.add(bset) : members.add(b, b);
        } else {
          if (a > b) return fail();
          members.add(a, b);
        }
      } else {
        a_is_set ? members.add(aset) : members.add(a, a);
      }
    }
    members.negated = negate;
    return set_node(members);
  }

  std::u16string_view p_;
  bool icase_;
  std::vector<CharSet>& sets_;
  int total_groups_;
  std::size_t i_ = 0;
  int next_group_ = 1;
  bool ok_ = true;
};

// ---------------------------------------------------------------- the program

enum class Op : uint8_t {
  chr,  // a: the character (upper-cased when ignoring case)
  any,  // any character but a line terminator
  set,  // a: set index
  bol,
  eol,
  word_boundary,
  not_word_boundary,
  split,    // try a first, b on backtracking
  jmp,      // a
  save,     // a: capture slot
  backref,  // a: group
  look,     // flag: negative; a: where to go on when it holds
  look_end,
  mark,     // a: register := position
  check,    // a: fail unless the position moved on since the mark
  reset,    // slots [a, b) become unset
  repeat1,  // a single-character matcher repeated: a op, b operand, c min, d max (-1 none), flag greedy
  match,
};

struct Inst {
  Op op;
  bool flag = false;
  int32_t a = 0, b = 0, c = 0, d = 0;
};

}  // namespace

struct Program {
  std::vector<Inst> code;
  std::vector<CharSet> sets;
  int groups = 0;
  int registers = 0;
  bool ignore_case = false;
  bool multiline = false;
};

namespace {

bool nullable(const Node& n) {
  switch (n.kind) {
    case Kind::chr:
    case Kind::any:
    case Kind::set:
      return false;
    case Kind::seq:
      return std::all_of(n.kids.begin(), n.kids.end(), [](const NodePtr& k) { return nullable(*k); });
    case Kind::alt:
      return std::any_of(n.kids.begin(), n.kids.end(), [](const NodePtr& k) { return nullable(*k); });
    case Kind::group:
      return nullable(*n.kids[0]);
    case Kind::repeat:
      return n.min == 0 || nullable(*n.kids[0]);
    default:
      return true;
  }
}

class Compiler {
 public:
  explicit Compiler(Program& p) : p_(p) {}

  bool emit(const Node& n) {
    if (p_.code.size() > kMaxProgram) return false;
    switch (n.kind) {
      case Kind::empty:
        return true;
      case Kind::chr:
        return add({Op::chr, false, static_cast<int32_t>(n.ch)});
      case Kind::any:
        return add({Op::any});
      case Kind::set:
        return add({Op::set, false, n.index});
      case Kind::bol:
        return add({Op::bol});
      case Kind::eol:
        return add({Op::eol});
      case Kind::word_boundary:
        return add({Op::word_boundary});
      case Kind::not_word_boundary:
        return add({Op::not_word_boundary});
      case Kind::backref:
        return add({Op::backref, false, n.index});
      case Kind::seq:
        for (const auto& k : n.kids)
          if (!emit(*k)) return false;
        return true;
      case Kind::alt: {
        std::vector<std::size_t> jumps;
        for (std::size_t i = 0; i < n.kids.size(); ++i) {
          bool last = i + 1 == n.kids.size();
          std::size_t split = p_.code.size();
          if (!last) {
            add({Op::split});
            p_.code[split].a = static_cast<int32_t>(p_.code.size());
          }
          if (!emit(*n.kids[i])) return false;
          if (!last) {
            jumps.push_back(p_.code.size());
            add({Op::jmp});
            p_.code[split].b = static_cast<int32_t>(p_.code.size());
          }
        }
        for (std::size_t j : jumps) p_.code[j].a = static_cast<int32_t>(p_.code.size());
        return true;
      }
      case Kind::group:
        add({Op::save, false, 2 * n.index});
        if (!emit(*n.kids[0])) return false;
        return add({Op::save, false, 2 * n.index + 1});
      case Kind::look: {
        std::size_t at = p_.code.size();
        add({Op::look, n.flag});
        if (!emit(*n.kids[0])) return false;
        add({Op::look_end});
        p_.code[at].a = static_cast<int32_t>(p_.code.size());
        return true;
      }
      case Kind::repeat:
        return repeat(n);
    }
    return false;
  }

 private:
  bool add(Inst i) {
    p_.code.push_back(i);
    return p_.code.size() <= kMaxProgram;
  }

  bool repeat(const Node& n) {
    const Node& kid = *n.kids[0];
    if (n.max == 0) return true;  // x{0}: matches the empty text
    if (kid.kind == Kind::chr || kid.kind == Kind::any || kid.kind == Kind::set) {
      Op op = kid.kind == Kind::chr ? Op::chr : kid.kind == Kind::any ? Op::any : Op::set;
      int32_t operand = kid.kind == Kind::chr ? static_cast<int32_t>(kid.ch) : kid.index;
      return add({Op::repeat1, n.flag, static_cast<int32_t>(op), operand, n.min, n.max});
    }
    if (n.min > static_cast<int>(kMaxProgram) || (n.max != -1 && n.max - n.min > static_cast<int>(kMaxProgram)))
      return false;
    bool has_groups = n.end_group > n.first_group;
    bool empty_ok = nullable(kid);
    auto body = [&](bool check_progress) {
      int reg = -1;
      if (check_progress) {
        reg = p_.registers++;
        add({Op::mark, false, reg});
      }
      if (has_groups) add({Op::reset, false, 2 * n.first_group, 2 * n.end_group});
      if (!emit(kid)) return false;
      if (check_progress) add({Op::check, false, reg});
      return p_.code.size() <= kMaxProgram;
    };
    for (int i = 0; i < n.min; ++i)
      if (!body(false)) return false;
    if (n.max == -1) {
      std::size_t loop = p_.code.size();
      add({Op::split});
      std::size_t start = p_.code.size();
      if (!body(empty_ok)) return false;
      add({Op::jmp, false, static_cast<int32_t>(loop)});
      set_split(loop, start, p_.code.size(), n.flag);
      return true;
    }
    std::vector<std::size_t> splits;
    for (long long i = n.min; i < n.max; ++i) {
      splits.push_back(p_.code.size());
      add({Op::split});
      if (!body(empty_ok)) return false;
    }
    std::size_t exit = p_.code.size();
    for (std::size_t s : splits) set_split(s, s + 1, exit, n.flag);
    return true;
  }

  void set_split(std::size_t at, std::size_t body, std::size_t exit, bool greedy) {
    p_.code[at].a = static_cast<int32_t>(greedy ? body : exit);
    p_.code[at].b = static_cast<int32_t>(greedy ? exit : body);
  }

  Program& p_;
};

// ---------------------------------------------------------------- the matcher

enum class Frame : int32_t { branch, capture, reg, look, repeat };

struct Entry {
  Frame kind;
  int32_t a, b, c;
};

class Matcher {
 public:
  Matcher(const Program& p, std::u16string_view s, int64_t& budget)
      : p_(p), s_(s), n_(static_cast<int32_t>(s.size())), budget_(budget) {
    caps_.resize(2 * (p.groups + 1));
    regs_.resize(p.registers);
  }

  bool gave_up() const { return gave_up_; }
  const std::vector<int32_t>& captures() const { return caps_; }

  // The first character the expression must begin with, when it has one.
  bool may_start_at(int32_t pos) const {
    const Inst& first = p_.code[0];
    Op op = first.op;
    int32_t operand = first.a;
    if (op == Op::repeat1) {
      if (first.c == 0) return true;
      op = static_cast<Op>(first.a);
      operand = first.b;
    } else if (op == Op::bol) {
      return pos == 0 || (p_.multiline && is_line_terminator(s_[pos - 1]));
    }
    if (op != Op::chr && op != Op::any && op != Op::set) return true;
    return pos < n_ && one(op, operand, s_[pos]);
  }

  bool run(int32_t start) {
    std::fill(caps_.begin(), caps_.end(), -1);
    std::fill(regs_.begin(), regs_.end(), -1);
    stack_.clear();
    int32_t pc = 0;
    int32_t pos = start;
    for (;;) {
      if (--budget_ < 0) return give_up();
      const Inst& in = p_.code[pc];
      bool ok = true;
      switch (in.op) {
        case Op::chr:
        case Op::any:
        case Op::set:
          ok = pos < n_ && one(in.op, in.a, s_[pos]);
          if (ok) {
            ++pos;
            ++pc;
          }
          break;
        case Op::bol:
          ok = pos == 0 || (p_.multiline && is_line_terminator(s_[pos - 1]));
          ++pc;
          break;
        case Op::eol:
          ok = pos == n_ || (p_.multiline && is_line_terminator(s_[pos]));
          ++pc;
          break;
        case Op::word_boundary:
        case Op::not_word_boundary: {
          bool before = pos > 0 && is_word_char(s_[pos - 1]);
          bool after = pos < n_ && is_word_char(s_[pos]);
          ok = (before != after) == (in.op == Op::word_boundary);
          ++pc;
          break;
        }
        case Op::split:
          if (!push({Frame::branch, in.b, pos, 0})) return give_up();
          pc = in.a;
          break;
        case Op::jmp:
          pc = in.a;
          break;
        case Op::save:
          if (!push({Frame::capture, in.a, caps_[in.a], 0})) return give_up();
          caps_[in.a] = pos;
          ++pc;
          break;
        case Op::backref: {
          int32_t b = caps_[2 * in.a], e = caps_[2 * in.a + 1];
          if (b >= 0 && e >= b) {
            int32_t len = e - b;
            budget_ -= len;
            ok = pos + len <= n_;
            for (int32_t k = 0; ok && k < len; ++k) ok = same(s_[b + k], s_[pos + k]);
            if (ok) pos += len;
          }
          ++pc;
          break;
        }
        case Op::look:
          if (!push({Frame::look, pc, pos, 0})) return give_up();
          ++pc;
          break;
        case Op::look_end: {
          std::size_t k = stack_.size();
          while (k > 0 && stack_[k - 1].kind != Frame::look) --k, --budget_;
          --k;
          const Inst& look = p_.code[stack_[k].a];
          int32_t saved = stack_[k].b;
          if (!look.flag) {
            // The lookahead holds: its choice points go, the captures it set stay
            // (with their undo records, for backtracking past it).
            std::size_t w = k;
            for (std::size_t r = k + 1; r < stack_.size(); ++r)
              if (stack_[r].kind == Frame::capture || stack_[r].kind == Frame::reg) stack_[w++] = stack_[r];
            stack_.resize(w);
            pos = saved;
            pc = look.a;
          } else {
            // What must not match did: undo everything it did, then fail.
            while (stack_.size() > k) {
              undo(stack_.back());
              stack_.pop_back();
            }
            ok = false;
          }
          break;
        }
        case Op::mark:
          if (!push({Frame::reg, in.a, regs_[in.a], 0})) return give_up();
          regs_[in.a] = pos;
          ++pc;
          break;
        case Op::check:
          ok = regs_[in.a] != pos;
          ++pc;
          break;
        case Op::reset:
          for (int32_t slot = in.a; slot < in.b; ++slot) {
            if (caps_[slot] == -1) continue;
            if (!push({Frame::capture, slot, caps_[slot], 0})) return give_up();
            caps_[slot] = -1;
          }
          ++pc;
          break;
        case Op::repeat1: {
          Op op = static_cast<Op>(in.a);
          int32_t min = in.c, max = in.d;
          if (in.flag) {
            int32_t k = 0;
            while ((max < 0 || k < max) && pos + k < n_ && one(op, in.b, s_[pos + k])) ++k;
            budget_ -= k;
            ok = k >= min;
            if (ok) {
              if (k > min && !push({Frame::repeat, pc, pos + k, pos + min})) return give_up();
              pos += k;
              ++pc;
            }
          } else {
            int32_t k = 0;
            while (k < min && pos + k < n_ && one(op, in.b, s_[pos + k])) ++k;
            budget_ -= k;
            ok = k == min;
            if (ok) {
              pos += min;
              if ((max < 0 || min < max) && !push({Frame::repeat, pc, pos, min})) return give_up();
              ++pc;
            }
          }
          break;
        }
        case Op::match:
          caps_[0] = start;
          caps_[1] = pos;
          return true;
      }
      if (!ok && !backtrack(pc, pos)) return false;
      if (gave_up_) return false;
    }
  }

 private:
  bool give_up() {
    gave_up_ = true;
    return false;
  }

  bool push(Entry e) {
    if (stack_.size() >= kMaxFrames) return false;
    stack_.push_back(e);
    return true;
  }

  void undo(const Entry& e) {
    if (e.kind == Frame::capture)
      caps_[e.a] = e.b;
    else if (e.kind == Frame::reg)
      regs_[e.a] = e.b;
  }

  bool one(Op op, int32_t operand, uint32_t c) const {
    switch (op) {
      case Op::chr:
        return (p_.ignore_case ? to_upper(c) : c) == static_cast<uint32_t>(operand);
      case Op::any:
        return !is_line_terminator(c);
      case Op::set: {
        const CharSet& s = p_.sets[operand];
        bool found = s.contains(c) || (p_.ignore_case && (s.contains(to_upper(c)) || s.contains(to_lower(c))));
        return found != s.negated;
      }
      default:
        return false;
    }
  }

  bool same(uint32_t a, uint32_t b) const { return p_.ignore_case ? to_upper(a) == to_upper(b) : a == b; }

  // Pops to the latest choice point and resumes there; false when none is left.
  bool backtrack(int32_t& pc, int32_t& pos) {
    while (!stack_.empty()) {
      if (--budget_ < 0) return give_up();
      Entry& e = stack_.back();
      switch (e.kind) {
        case Frame::capture:
        case Frame::reg:
          undo(e);
          stack_.pop_back();
          break;
        case Frame::branch:
          pc = e.a;
          pos = e.b;
          stack_.pop_back();
          return true;
        case Frame::look: {
          const Inst& look = p_.code[e.a];
          int32_t saved = e.b;
          stack_.pop_back();
          if (look.flag) {  // what must not match did not: go on after it
            pc = look.a;
            pos = saved;
            return true;
          }
          break;
        }
        case Frame::repeat: {
          const Inst& in = p_.code[e.a];
          if (in.flag) {  // greedy: give back one character
            int32_t end = e.b - 1;
            pc = e.a + 1;
            pos = end;
            if (end > e.c)
              e.b = end;
            else
              stack_.pop_back();
            return true;
          }
          // lazy: take one more character
          int32_t end = e.b, count = e.c;
          if ((in.d < 0 || count < in.d) && end < n_ && one(static_cast<Op>(in.a), in.b, s_[end])) {
            pc = e.a + 1;
            pos = end + 1;
            if (in.d < 0 || count + 1 < in.d) {
              e.b = end + 1;
              e.c = count + 1;
            } else {
              stack_.pop_back();
            }
            return true;
          }
          stack_.pop_back();
          break;
        }
      }
    }
    return false;
  }

  const Program& p_;
  std::u16string_view s_;
  int32_t n_;
  int64_t& budget_;
  bool gave_up_ = false;
  std::vector<int32_t> caps_, regs_;
  std::vector<Entry> stack_;
};

}  // namespace

std::shared_ptr<const Program> compile(std::u16string_view pattern, CompileOptions options) {
  if (pattern.size() > kMaxProgram) return nullptr;
  auto program = std::make_shared<Program>();
  program->ignore_case = options.ignore_case;
  program->multiline = options.multiline;
  Parser parser(pattern, options.ignore_case, program->sets);
  NodePtr tree = parser.parse();
  if (!tree) return nullptr;
  program->groups = parser.groups();
  Compiler compiler(*program);
  if (!compiler.emit(*tree)) return nullptr;
  program->code.push_back({Op::match});
  return program;
}

int group_count(const Program& program) { return program.groups; }

SearchStatus search(const Program& program, std::u16string_view subject, std::size_t from,
                    std::vector<int32_t>& captures, int64_t& budget) {
  if (subject.size() >= static_cast<std::size_t>(INT32_MAX)) return SearchStatus::gave_up;
  Matcher m(program, subject, budget);
  const int32_t n = static_cast<int32_t>(subject.size());
  bool anchored = program.code[0].op == Op::bol && !program.multiline;
  for (int32_t start = static_cast<int32_t>(from); start <= n; ++start) {
    if (anchored && start > 0) break;
    if (--budget < 0) return SearchStatus::gave_up;
    if (!m.may_start_at(start)) continue;
    if (m.run(start)) {
      captures = m.captures();
      return SearchStatus::found;
    }
    if (m.gave_up()) return SearchStatus::gave_up;
  }
  return SearchStatus::not_found;
}

}  // namespace vd::re
