// RegexWrapper: one regular expression run over one subject text, with the
// result kept so that its caller can read the matches by number (from 1),
// their capture groups, and a replaced copy of the subject.
//
// Texts are the program's GBK text. The expression works on characters, not
// bytes: a double-byte character is matched whole and never by one of its
// bytes (the second byte of many GBK characters equals an ASCII letter).
// The syntax is that of ECMAScript regular expressions (regex/pattern_syntax.h);
// PCRE2 runs them.
//
// Nothing throws and nothing is reported: an invalid pattern, a search that
// gave up, or a number out of range gives false, 0 or the empty text, and the
// wrapper stays usable.
#pragma once

#include <cstdint>
#include <memory>

#include "text/text.h"

namespace vd {

struct RegexOptions {
  bool case_sensitive = false;     // letters match either case unless set
  bool multiline = true;           // "^" and "$" also match at line breaks
  bool global = true;              // every match, left to right; else the first only
  bool quote_placeholder = false;  // "#引号" in the pattern stands for a double quote
};

class RegexWrapper {
 public:
  RegexWrapper();
  ~RegexWrapper();
  RegexWrapper(const RegexWrapper& other);  // as copy()
  RegexWrapper& operator=(const RegexWrapper& other);

  // The operations, in the order of the class's table of operations.

  // Drops the expression, its matches and the subject: back to a new wrapper.
  void destroy();
  // A wrapper sharing this one's expression and matches, with its own copy of the subject.
  RegexWrapper copy() const;
  // Runs `pattern` over `subject`; true when the expression is valid and the
  // search ran to its end (also when nothing matched).
  bool execute(const Text& pattern, const Text& subject, RegexOptions options = {});
  void noop();
  // The pattern of the last execute (after the placeholder replacement); empty before.
  Text pattern() const;
  // The subject with the matches (the first only without `global`) replaced by
  // `replacement`, in which "$1".."$99", "$&", "$`", "$'" and "$$" insert the
  // groups, the match, the text before it, after it, and a dollar sign.
  // Empty before the first execute and after one that failed.
  Text replace(const Text& replacement = {}) const;
  int32_t match_count() const;
  // The text of match `number` (1 .. match_count). When `position_out` is
  // given it receives a byte offset in the subject: that of the first
  // occurrence of the match's text found by a search that begins at the byte
  // offset equal to the match's character index (the characters before it,
  // a double-byte character counting one), moved on to the next character
  // boundary when that falls inside a double-byte character. The search steps
  // over double-byte characters whole and compares letters without case when
  // the expression ignores case; -2 when it finds nothing. Before a match
  // that follows double-byte characters this can be an earlier occurrence of
  // the same text: for 「中a」 and "a" it is 2, for 「中中a_a」 and "a$" it is 4.
  // For a number out of range the text is empty and the position 0 (-2 when
  // the subject is empty).
  Text match_text(int32_t number, int32_t* position_out = nullptr) const;
  // The text of capture group `group` (from 1) of match `match`; empty for a
  // group that took no part. `position_out` is found as for match_text, the
  // group's text searched for from the match's character index on.
  Text submatch_text(int32_t match, int32_t group, int32_t* position_out = nullptr) const;
  // Capture groups of the first match; 0 when nothing matched.
  int32_t submatch_count() const;

 private:
  struct Expression;
  struct MatchList;
  std::shared_ptr<const Expression> regex_;
  std::shared_ptr<const MatchList> matches_;
  Text subject_;
};

}  // namespace vd
