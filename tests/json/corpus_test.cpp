// Replays the reader's fuzzing corpus: every input loads without harm, and
// whatever loads serializes to a text that reads back to the same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/json_document.h"

namespace vd {
namespace {

TEST(JsonCorpus, EveryInputIsReadSafely) {
  namespace fs = std::filesystem;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(VD_JSON_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    for (bool literal : {false, true}) {
      JsonDocument doc;
      doc.load(text, literal);
      Text once = doc.to_text();
      if (once.empty()) continue;  // undefined has no text
      JsonDocument again;
      again.load(once, true);
      EXPECT_EQ(again.to_text(), once);
    }
  }
  EXPECT_GT(files, 0u) << "corpus missing at " << VD_JSON_CORPUS_DIR;
}

}  // namespace
}  // namespace vd
