// The process that the crash test kills: it opens the vocabulary in the
// directory it is given, says so on a pipe, and then changes and saves it
// over and over. Before each save it appends the text about to be saved to a
// log, so that the test knows every state the file may hold.
//
//   store_crash_child <program dir> <log file> <fd of the pipe's write end>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/shared_state.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  vd::set_data_dir(argv[1]);
  vd::testing::FakeUi ui;
  vd::set_ui(&ui);
  vd::vocab_access();
  int log = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  int ready = std::atoi(argv[3]);
  if (log < 0 || ::write(ready, "r", 1) != 1) return 3;

  for (int step = 0;; ++step) {
    const int32_t draws = vd::text_to_int(vd::vocab_access({.total = 1})) + 1;
    vd::vocab_access({.total = 1, .value = vd::int_text(draws)});
    const int32_t n = vd::text_to_int(vd::vocab_access({.count_words = true}));
    // The list grows to a few hundred words, so that a save takes a while.
    for (int k = 0; k < 20 && n < 300; ++k) vd::vocab_access({.add_word = true});
    vd::vocab_access({.key = "Meaning", .index = draws % n, .value = "m" + vd::int_text(draws)});
    vd::vocab_access({.key = "Name", .index = (draws * 7) % n, .value = "word" + vd::int_text(draws)});

    const std::string text = vd::g_vocab_doc.to_text();  // nothing else runs in this process
    const std::string entry = std::to_string(text.size()) + "\n" + text;
    if (::write(log, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) return 4;
    vd::vocab_access({.save_file = true});
  }
}
