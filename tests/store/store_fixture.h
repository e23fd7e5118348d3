// A fresh program directory for each test, a display-free window, and the
// store put back to "not opened yet".
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/shared_state.h"
#include "core/ui.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "text/texts.h"

namespace vd::testing {

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every name in a directory, hidden ones included.
inline std::set<std::string> dir_names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

inline const std::string kFileName = kVocabularyFileName;  // 词库.json (UTF-8)

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.valid());
    set_data_dir(dir_);
    set_ui(&ui_);
    reset_shared_state();
    vocab_close();
  }
  void TearDown() override {
    vocab_close();
    set_ui(nullptr);
  }

  std::string file() const { return dir_ + "/" + kFileName; }
  // The vocabulary file holds `text` before the store opens it.
  void put_file(const std::string& text) const { write_bytes(file(), text); }

  TempDir temp_;
  const std::string dir_ = temp_.path();
  FakeUi ui_;
};

}  // namespace vd::testing
