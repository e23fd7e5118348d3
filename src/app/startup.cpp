#include "app/startup.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/single_instance.h"
#include "app/study_ui.h"
#include "core/random.h"
#include "core/shared_state.h"
#include "core/ui.h"
#include "drill/next_word.h"
#include "history/history.h"
#include "platform/files.h"
#include "store/vocab_store.h"
#include "text/texts.h"

namespace vd {

namespace {

// VOCAB_DRILL_REPORT_START, when set, names the file descriptor (in decimal)
// on which the program writes one line once the first word is on the label:
// "first-word <resident memory in kB>". It exists for measuring the start
// from outside; unset, nothing is written.
void report_first_word() {
  const char* fd_text = std::getenv("VOCAB_DRILL_REPORT_START");
  if (!fd_text || !*fd_text) return;
  long rss_kb = -1;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "VmRSS: %ld kB", &rss_kb) == 1) break;
    }
    std::fclose(status);
  }
  char out[64];
  const int n = std::snprintf(out, sizeof out, "first-word %ld\n", rss_kb);
  [[maybe_unused]] ssize_t written = write(std::atoi(fd_text), out, static_cast<size_t>(n));
}

}  // namespace

void startup_init() {
  seed_from_clock();
  std::string audio = data_dir() + "/" + kAudioDirName + "/";
  g_audio_dir.set(audio);
  files::make_dir(audio);  // a failure is not reported: pronunciation then fails to cache
  ui().focus_answer();
  vocab_access({});
  open_study_history();
  pick_next_word();
  report_first_word();
}

std::string choose_data_dir(const std::string& program_dir, const std::string& per_user_dir) {
  bool installed = files::exists(program_dir + kDesktopEntryPath);
  if (!installed && files::dir_writable(program_dir)) return program_dir;
  files::make_dir(per_user_dir);
  return per_user_dir;
}

std::string choose_data_dir() {
  return choose_data_dir(files::program_dir(),
                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
}

void save_and_exit() {
  static std::atomic<bool> once{false};
  if (!once.exchange(true)) {
    vocab_access({.save_file = true});
    history().flush(2000);  // the reviews still queued reach the database
  }
  release_data_dir();  // after the last save: another start may take the files now
  std::fflush(nullptr);
  _exit(0);
}

namespace {
int g_signal_pipe[2] = {-1, -1};
void on_signal(int) {
  char c = 1;
  [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
}
}  // namespace

void install_signal_handlers() {
  if (pipe(g_signal_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] { save_and_exit(); });
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);  // the terminal or the session went away
}

void save_at_exit() {
  // When the display goes away without a session manager's word, Qt ends the
  // process through exit(): the save still happens, and the exit code is 0
  // as for any other end of the program. Registered after every static
  // object exists, it runs before their destructors.
  std::atexit([] { save_and_exit(); });
}

}  // namespace vd
