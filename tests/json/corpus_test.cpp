// Replays the reader's fuzzing corpus through the fuzz target itself
// (fuzz/json/reader_fuzz.cpp, built into this test): every input loads
// without harm both ways and round-trips, and inputs with a line feed also
// drive the path operations. The target aborts on a finding.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace vd {
namespace {

TEST(JsonCorpus, FuzzTargetRunsOnEveryInput) {
  namespace fs = std::filesystem;
  std::size_t files = 0, with_path = 0;
  for (const auto& entry : fs::directory_iterator(VD_JSON_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string input = buf.str();
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    if (input.find('\n') != std::string::npos) ++with_path;
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
  }
  EXPECT_GT(files, 0u) << "corpus missing at " << VD_JSON_CORPUS_DIR;
  EXPECT_GT(with_path, 0u) << "no input seeds the path operations";
}

}  // namespace
}  // namespace vd
