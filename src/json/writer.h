// The JSON text of values (compact, in GBK) and their plain string forms.
#pragma once

#include <cstddef>
#include <string>

#include "json/value.h"

namespace vd::json {

// Appends the JSON text of the value: no white space; members in order,
// undefined members left out; holes and undefined items as null; strings with
// the fixed escape set, and every character that has no exact GBK form as a
// \u escape, so that the text holds nothing but GBK. False (nothing appended)
// when the value is undefined, which has no JSON text.
bool write_json(const Value& v, std::string& out);
// The length of the text write_json appends for the value (0 for undefined),
// found without writing it.
std::size_t json_size(const Value& v);
// Appends a string in double quotes, escaped as above.
void write_json_string(StrView s, std::string& out);

// The value's own string form (the script's toString): a string as itself,
// numbers in number-to-string form, true/false, "[object Object]" for an
// object, an array's items' forms joined by "," (null and undefined items
// empty). False for null and undefined, which have none.
bool display_string(const Value& v, std::u16string& out);

// UTF-16 -> GBK for plain-text results: a character without a GBK form
// becomes "?".
std::string to_plain_text(StrView s);

}  // namespace vd::json
