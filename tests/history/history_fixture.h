// A fresh directory with a history opened in it, a display-free window that
// collects what the history tells, and plain SQLite access for looking into
// the database behind the history's back.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "history/history.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace vd::testing {

// The first column of the first row of `sql` on the database at `path`, as text.
inline std::string query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out = "<error>";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "<null>";
      } else if (rc == SQLITE_DONE) {
        out = "<none>";
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Runs `sql` on the database at `path`; false when it failed.
inline bool execute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

class HistoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.valid());
    set_ui(&ui_);
  }
  void TearDown() override {
    history_.close();
    set_ui(nullptr);
  }
  std::vector<Text> told() {
    std::vector<Text> out;
    for (const BoxRecord& b : ui_.box_log()) out.push_back(b.text);
    return out;
  }

  TempDir temp_;
  const std::string path_ = temp_.path() + "/" + kHistoryFileName;
  FakeUi ui_;
  History history_;
};

}  // namespace vd::testing
