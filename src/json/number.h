// Numbers as the script language writes and reads them.
#pragma once

#include <cstddef>
#include <string>

#include "json/value.h"

namespace vd::json {

// Room for any result of format_number.
inline constexpr std::size_t kNumberBufferSize = 32;

// The script language's number-to-string form: the shortest digits that read
// back as the same double, plain from 1e-6 up to below 1e21 and in exponent
// form ("1e+21", "1.5e-7") outside that; -0 as "0"; "NaN", "Infinity" and
// "-Infinity". Writes no terminating zero; returns the length.
std::size_t format_number(double d, char* out);
void append_number(std::string& out, double d);

// Reads a decimal number ("12", "-1.5e3", ".5", "5.") that fills [begin, end)
// exactly, correctly rounded, overflowing to an infinity and underflowing to
// zero. False when the text is not such a number.
bool parse_decimal(const char* begin, const char* end, double& out);

// A string read as a number: a decimal number with an optional sign, white
// space around it ignored; the empty (or blank) text is 0. False for any
// other text.
bool text_to_number(StrView s, double& out);

}  // namespace vd::json
