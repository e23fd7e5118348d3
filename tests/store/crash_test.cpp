// A process that is killed in the middle of a save never leaves a damaged
// vocabulary: the file always holds one whole state that was saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "store/store_fixture.h"

namespace vd {
namespace {

using testing::StoreFixture;

// The child: opens the vocabulary afresh, as a new run does, then changes and
// saves it until it is killed, telling `ready` when its first save is done.
// Before each save it appends the text about to be saved to the log as
// "<length>\n<text>".
[[noreturn]] void save_until_killed(const std::string& log_path, int ready) {
  vocab_close();
  vocab_access();
  int log = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) ::_exit(3);
  for (bool first = true;; first = false) {
    const int32_t draws = text_to_int(vocab_access({.total = 1})) + 1;
    vocab_access({.total = 1, .value = int_text(draws)});
    const int32_t n = text_to_int(vocab_access({.count_words = true}));
    // The list grows to a few hundred words, so that a save takes a while.
    for (int k = 0; k < 20 && n < 300; ++k) vocab_access({.add_word = true});
    vocab_access({.key = "Meaning", .index = draws % n, .value = "m" + int_text(draws)});
    vocab_access({.key = "Name", .index = (draws * 7) % n, .value = "word" + int_text(draws)});

    const std::string text = store_internals::document().to_text();  // nothing else runs in this process
    const std::string entry = std::to_string(text.size()) + "\n" + text;
    if (::write(log, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) ::_exit(4);
    vocab_access({.save_file = true});
    if (first && ::write(ready, "r", 1) != 1) ::_exit(5);
  }
}

// The states in a child's log; the last one may have been cut off by the
// kill, and then it was never saved.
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
  // The first run creates the file; opening it again here sets up, once, what
  // every open needs, so that each child starts at once.
  vocab_access();
  vocab_close();
  vocab_access();
  ASSERT_EQ(testing::read_bytes(file()), builtin_vocabulary());

  for (int round = 0; round < kKills; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      save_until_killed(log_path, ready[1]);
    }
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
    const std::string saved = testing::read_bytes(file());
    ASSERT_EQ(states.count(saved), 1u) << "round " << round << ": the file holds no saved state (" << saved.size()
                                       << " bytes)";
    // Besides the file, at most the temporary of the save that was cut off.
    for (const std::string& name : testing::dir_names(dir_)) {
      if (name == testing::kFileName) continue;
      ASSERT_TRUE(name.starts_with("." + testing::kFileName + ".saving-")) << name;
      ++kills_with_temporary;
    }
  }
  std::filesystem::remove(log_path);

  // What the last kill left is opened cleanly and tidied up.
  const std::string last = testing::read_bytes(file());
  vocab_close();
  vocab_access();
  EXPECT_TRUE(ui_.box_log().empty());
  EXPECT_EQ(store_internals::document().to_text(), last);
  EXPECT_EQ(testing::dir_names(dir_), std::set<std::string>{testing::kFileName});
  EXPECT_GT(states.size(), static_cast<std::size_t>(kKills));  // every child saved
  EXPECT_GT(kills_with_temporary, 0);                          // and some were killed in the middle of one
  RecordProperty("kills_with_temporary_left", kills_with_temporary);
}

}  // namespace
}  // namespace vd
