// The expression language of RegexWrapper is that of ECMAScript regular
// expressions (the third edition with the web-compatible additions: literal
// "{", "}" and "]", octal escapes, "\c" without a control letter, quantified
// lookaheads). PCRE2, which runs them, reads most of it alike once compiled
// with the options that RegexWrapper sets; this rewrites the rest into PCRE2's
// syntax, and turns away what only PCRE2 would accept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vd::re {

struct Pcre2Syntax {
  std::u16string pattern;
  bool has_lookahead = false;  // "(?=" or "(?!" in the expression
};

// The pattern in PCRE2's syntax, with the same capture groups in the same
// order. With `multiline`, "^" and "$" also match at line breaks. nullopt when it is no ECMAScript expression that
// PCRE2 would otherwise accept (named groups, lookbehinds, possessive quantifiers, PCRE2's verbs and inline options, a
// quantified "^", "$", "\b" or "\B", a backslash at the end). Other errors are left to PCRE2's compiler.
std::optional<Pcre2Syntax> to_pcre2_syntax(std::u16string_view pattern, bool multiline);

}  // namespace vd::re
