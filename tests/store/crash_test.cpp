// A process that is killed in the middle of a save never leaves a damaged
// vocabulary: the file always holds one whole state that was saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "store/store_fixture.h"

extern char** environ;

namespace vd {
namespace {

using testing::StoreFixture;

// The states in the child's log: "<length>\n<text>" one after another; the
// last one may have been cut off by the kill, and then it was never saved.
void read_log(const std::string& path, std::set<std::string>& states) {
  const std::string log = testing::read_bytes(path);
  std::size_t pos = 0;
  while (pos < log.size()) {
    std::size_t nl = log.find('\n', pos);
    if (nl == std::string::npos) return;
    std::size_t len = std::stoul(log.substr(pos, nl - pos));
    if (nl + 1 + len > log.size()) return;
    states.insert(log.substr(nl + 1, len));
    pos = nl + 1 + len;
  }
}

using StoreCrash = StoreFixture;

TEST_F(StoreCrash, AKillDuringASaveLeavesOneWholeSavedState) {
  const std::string log_path = dir_ + ".log";
  std::set<std::string> states{std::string(builtin_vocabulary())};
  std::mt19937 rng(12345);
  constexpr int kKills = 200;
  int kills_with_temporary = 0;

  for (int round = 0; round < kKills; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::string fd_text = std::to_string(ready[1]);
    char* argv[] = {const_cast<char*>(VD_CRASH_CHILD), dir_.data(), const_cast<char*>(log_path.c_str()),
                    fd_text.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, VD_CRASH_CHILD, nullptr, nullptr, argv, environ), 0);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not start";
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

    read_log(log_path, states);
    std::filesystem::remove(log_path);  // the next child starts a log of its own
    const std::string saved = testing::read_bytes(file());
    ASSERT_EQ(states.count(saved), 1u) << "round " << round << ": the file holds no saved state ("
                                       << saved.size() << " bytes)";
    // Besides the file, at most the temporary of the save that was cut off.
    for (const std::string& name : testing::dir_names(dir_)) {
      if (name == testing::kFileName) continue;
      ASSERT_TRUE(name.starts_with("." + testing::kFileName + ".saving-")) << name;
      ++kills_with_temporary;
    }
  }

  // What the last kill left is opened cleanly and tidied up.
  const std::string last = testing::read_bytes(file());
  vocab_access();
  EXPECT_TRUE(ui_.box_log().empty());
  EXPECT_EQ(g_vocab_doc.to_text(), last);
  EXPECT_EQ(testing::dir_names(dir_), std::set<std::string>{testing::kFileName});
  EXPECT_GT(states.size(), static_cast<std::size_t>(kKills));  // the children did save, many times
  EXPECT_GT(kills_with_temporary, 0);                           // and some were killed in the middle of one
  RecordProperty("kills_with_temporary_left", kills_with_temporary);
}

}  // namespace
}  // namespace vd
