// Backups of the vocabulary file: the copy, its name, the rotation that keeps
// the newest 30, and the first save of each day.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "store/store_fixture.h"
#include "store/vocab_file.h"
#include "store/word_store.h"

namespace vd {
namespace {

using testing::StoreFixture;

class Backup : public StoreFixture {
 protected:
  void TearDown() override {
    set_daily_backups(false);
    StoreFixture::TearDown();
  }
  std::string folder() const { return dir_ + "/备份"; }
  std::set<std::string> copies() const {
    return std::filesystem::exists(folder()) ? testing::dir_names(folder()) : std::set<std::string>{};
  }
  // Local noon of 2024-03-05 plus `minutes`.
  static std::time_t at(int minutes) {
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm) + minutes * 60;
  }
};

TEST_F(Backup, CopiesTheFileUnderItsTimeAndKeepsTheNewestThirty) {
  put_file("version 0");
  testing::write_bytes(dir_ + "/x", "");
  std::filesystem::create_directory(folder());
  testing::write_bytes(folder() + "/my own notes.txt", "kept");
  testing::write_bytes(folder() + "/词库-2020.json", "not one of the copies: kept");

  const auto first = vocab_file::back_up(file(), at(0), vocab_file::kKeptBackups);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, folder() + "/词库-20240305-120000.json");
  EXPECT_EQ(testing::read_bytes(*first), "version 0");
  // The same second again: a name of its own, which sorts after the first.
  put_file("version 1");
  const auto second = vocab_file::back_up(file(), at(0), vocab_file::kKeptBackups);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, folder() + "/词库-20240305-120000-2.json");
  EXPECT_EQ(testing::read_bytes(*second), "version 1");

  for (int i = 1; i <= 33; ++i) ASSERT_TRUE(vocab_file::back_up(file(), at(i * 60 * 24), 30));
  const std::set<std::string> kept = copies();
  EXPECT_EQ(kept.size(), 32u);  // 30 copies and the two files that are not copies
  EXPECT_TRUE(kept.count("my own notes.txt"));
  EXPECT_TRUE(kept.count("词库-2020.json"));
  EXPECT_FALSE(kept.count("词库-20240305-120000.json"));
  EXPECT_FALSE(kept.count("词库-20240305-120000-2.json"));
  EXPECT_FALSE(kept.count("词库-20240308-120000.json"));  // the third-day copy, the oldest left, went too
  EXPECT_TRUE(kept.count("词库-20240309-120000.json"));
  EXPECT_TRUE(kept.count("词库-20240407-120000.json"));  // the newest

  EXPECT_TRUE(vocab_file::has_backup_of_day(file(), at(33 * 60 * 24)));
  EXPECT_FALSE(vocab_file::has_backup_of_day(file(), at(40 * 60 * 24)));
  // No file, no copy, and that is no failure.
  EXPECT_EQ(vocab_file::back_up(dir_ + "/missing.json", at(0), 30), std::string());
  // A file larger than the piece copied at a time comes over whole.
  std::string large;
  for (int i = 0; i < 300000; ++i) large += static_cast<char>(i * 7 % 251);
  put_file(large);
  const auto third = vocab_file::back_up(file(), at(50 * 60 * 24), 30);
  ASSERT_TRUE(third);
  EXPECT_EQ(testing::read_bytes(*third), large);
}

TEST_F(Backup, TheFirstSaveOfADayKeepsACopyWhenTheProgramAsks) {
  put_file(std::string(builtin_vocabulary()));
  EXPECT_TRUE(words().save());
  EXPECT_TRUE(copies().empty());  // off until the program turns it on

  set_daily_backups(true);
  words().set_draw_count(1);
  EXPECT_TRUE(words().save());
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(testing::read_bytes(folder() + "/" + *copies().begin()), builtin_vocabulary());  // the file before the save
  words().set_draw_count(2);
  EXPECT_TRUE(words().save());
  EXPECT_EQ(copies().size(), 1u);
  // Another run on the same day finds the day's copy and makes none.
  vocab_close();
  words().set_draw_count(3);
  EXPECT_TRUE(words().save());
  EXPECT_EQ(copies().size(), 1u);
}

}  // namespace
}  // namespace vd
