// The matching engine behind RegexWrapper: ECMAScript regular expressions
// (the syntax of the third edition with the web-compatibility extensions:
// literal "{" and "]", octal escapes, "\c" without a letter) over UTF-16
// code units.
//
// It is a backtracking matcher whose choice points live on a heap stack, so
// no subject length can exhaust the thread's stack; work and memory are
// bounded, and a search that would go beyond the bounds gives up instead of
// running for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vd::re {

struct Program;

struct CompileOptions {
  bool ignore_case = false;
  bool multiline = false;  // "^" and "$" also match at line breaks
};

// nullptr when the pattern is not a valid expression (or is too large).
std::shared_ptr<const Program> compile(std::u16string_view pattern, CompileOptions options);

// Capture groups of the expression, the whole match not counted.
int group_count(const Program& program);

enum class SearchStatus { found, not_found, gave_up };

// The work one search may do before it gives up (steps of the matcher).
inline constexpr int64_t kDefaultBudget = 50'000'000;

// Finds the leftmost match beginning at or after `from`. When found,
// `captures` holds 2 * (group_count + 1) offsets into `subject`: begin and end
// of the whole match, then of each group; -1 for a group that took no part.
// `budget` is decreased by the work done; gave_up when it ran out or the
// backtracking stack grew beyond its bound.
SearchStatus search(const Program& program, std::u16string_view subject, std::size_t from,
                    std::vector<int32_t>& captures, int64_t& budget);

}  // namespace vd::re
