// libFuzzer target for JsonDocument's reader and the path operations.
//
// The whole input is loaded as a document (both ways); whatever loads must
// serialize to a text that reads back to the same text. When the input holds
// a line feed, the part before it is also used as a path, and the part after
// it as the document and as a value to write there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json/json_document.h"

namespace {

void check_round_trip(const vd::JsonDocument& doc) {
  vd::Text once = doc.to_text();
  if (once.empty()) return;  // undefined has no text
  vd::JsonDocument again;
  again.load(once, true);
  if (again.to_text() != once) {
    std::fprintf(stderr, "round trip changed the text:\n  %s\n  %s\n", once.c_str(), again.to_text().c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (bool literal : {false, true}) {
    vd::JsonDocument doc;
    doc.load(input, literal);
    check_round_trip(doc);
  }

  std::size_t cut = input.find('\n');
  if (cut == std::string::npos) return 0;
  const std::string path = input.substr(0, cut);
  const std::string rest = input.substr(cut + 1);
  vd::JsonDocument doc;
  doc.load(rest);
  std::vector<vd::Text> pieces;
  vd::Text rooted = path;
  doc.resolve_path(rooted);
  doc.exists(path);
  doc.get_text(path);
  doc.get_text(path, true);
  doc.type_of(path);
  doc.count(path);
  doc.get_number(path);
  doc.member_names(pieces, path);
  doc.leaf_values(pieces, path, true);
  doc.get_item_text(0, path);
  doc.get_item_text(1, path, true);
  doc.get_document(path).to_text();
  doc.get_item_document(0, path).to_text();
  vd::JsonDocument shared = doc.copy();
  shared.set_value(path, rest, true);
  shared.set_value(path, rest);
  shared.append(rest, path, true, size % 2 == 0);
  shared.set_item(static_cast<int32_t>(size % 7) - 1, path, rest, true);
  shared.set_parsed(path, rest);
  shared.set_number(path, static_cast<double>(size % 5));
  check_round_trip(doc);
  doc.remove_item(-1, path);
  doc.remove(path);
  check_round_trip(doc);
  return 0;
}
