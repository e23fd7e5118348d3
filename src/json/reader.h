// Reads a value from the text of a script literal: JSON, plus single-quoted
// strings, the escapes of script string literals, unquoted member names, holes
// in arrays, trailing commas, hex and old-style octal numbers, the global
// names NaN, Infinity and undefined, and the script's white space and comments.
// Nothing is ever run: any other script syntax is an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/value.h"

namespace vd::json {

enum class ReadMode {
  // "var da = <text>": one value, optionally followed by ";". Empty text fails.
  kStatement,
  // "eval(<text>)": one value; empty text gives undefined; a value that is a
  // string is read once more as a script (its content: nothing, one value
  // statement, or an empty block).
  kEval,
  // One value and nothing else, as the right side of "=".
  kExpression,
  // "f(<text>)": one value or nothing at all, as the argument of a call. A
  // "//" comment that runs to the end of the text hides the closing
  // parenthesis, so it fails (as it does in kEval).
  kArgument,
};

enum class ReadError { kNone, kSyntax, kTooDeep, kUnknownName };

struct ReadResult {
  Value value = Value::undefined();  // owned by the caller
  ReadError error = ReadError::kNone;
  std::size_t error_offset = 0;  // in the text, where reading stopped
  int depth = 0;                 // nesting depth of the value
  bool nothing = false;          // kEval, kArgument: the text held no value at all

  bool ok() const { return error == ReadError::kNone; }
};

// Reads GBK text. Member names are interned in `keys`.
ReadResult read_gbk(std::string_view text, ReadMode mode, KeyTable& keys);
// Reads UTF-16 text.
ReadResult read_utf16(std::u16string_view text, ReadMode mode, KeyTable& keys);

// Lexes one quoted string literal (single or double quotes) that starts at
// text[pos]. On success, `out` views its units (in the text or in `buf`) and
// pos is just past the closing quote.
bool lex_string_literal(std::string_view text, std::size_t& pos, std::u16string& buf, StrView& out);

// True for the script's white space and line terminators.
bool is_script_space(char16_t u);

// True when the character may stand in an identifier (a member name written
// without quotes): letters of any script, '$' and '_' anywhere; digits,
// combining marks and connector punctuation after the first character.
bool is_identifier_char(char16_t u, bool first);

}  // namespace vd::json
