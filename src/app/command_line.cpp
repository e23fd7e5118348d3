#include "app/command_line.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include "app/single_instance.h"
#include "app/startup.h"
#include "app/version.h"
#include "core/shared_state.h"
#include "core/ui.h"
#include "history/history.h"
#include "history/plan.h"
#include "json/json_document.h"
#include "memory/days.h"
#include "platform/files.h"
#include "store/vocab_keys.h"
#include "store/vocab_store.h"
#include "text/texts.h"
#include "wordbook/wordbook.h"

namespace vd {
namespace {

using wordbook::Language;

// What the command line asked for.
struct Request {
  bool help = false;
  bool version = false;
  bool dry_run = false;
  bool replace = false;  // replace the meanings that differ
  std::vector<std::string> imports;
  bool import_given = false;
  std::optional<std::string> export_path;
  bool export_given = false;
  bool plan_given = false;
  std::optional<bool> plan_on;
  std::optional<int> new_per_day;
  std::optional<double> retention;
  std::optional<std::string> export_history_path;
  bool export_history_given = false;
  std::string error;  // a usage error, UTF-8
};

bool is_ours(const char* arg) {
  for (const char* o : {"--import", "--export", "--dry-run", "--replace-meanings", "--help", "-h", "--version",
                        "--plan", "--new-per-day", "--retention", "--export-history"}) {
    if (std::strcmp(arg, o) == 0) return true;
  }
  return false;
}

Request parse(int argc, char** argv, Language lang) {
  const WordbookTexts& t = wordbook_texts(lang == Language::kEnglish);
  Request r;
  bool taking_imports = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--import") {
      r.import_given = taking_imports = true;
    } else if (arg == "--export") {
      r.export_given = true;
      taking_imports = false;
      if (i + 1 < argc) r.export_path = argv[++i];
    } else if (arg == "--plan") {
      r.plan_given = true;
      taking_imports = false;
      if (i + 1 < argc && (std::strcmp(argv[i + 1], "on") == 0 || std::strcmp(argv[i + 1], "off") == 0)) {
        r.plan_on = std::strcmp(argv[++i], "on") == 0;
      } else if (i + 1 < argc && argv[i + 1][0] != '-' && r.error.empty()) {
        r.error = t.plan_bad_value;
      }
    } else if (arg == "--new-per-day" || arg == "--retention") {
      taking_imports = false;
      const std::string value = i + 1 < argc ? argv[++i] : "";
      char* end = nullptr;
      if (arg == "--new-per-day") {
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || n < 0 || n > kMaxNewPerDay) {
          if (r.error.empty()) r.error = t.plan_bad_value;
        } else {
          r.new_per_day = static_cast<int>(n);
        }
      } else {
        const double v = std::strtod(value.c_str(), &end);
        // A little room for the decimal form of the bounds (0.97 is not exact).
        if (value.empty() || *end || !(v >= kMinRetention - 1e-9 && v <= kMaxRetention + 1e-9)) {
          if (r.error.empty()) r.error = t.plan_bad_value;
        } else {
          r.retention = std::clamp(v, kMinRetention, kMaxRetention);
        }
      }
    } else if (arg == "--export-history") {
      r.export_history_given = true;
      taking_imports = false;
      if (i + 1 < argc) r.export_history_path = argv[++i];
    } else if (arg == "--dry-run") {
      r.dry_run = true;
    } else if (arg == "--replace-meanings") {
      r.replace = true;
    } else if (arg == "--help" || arg == "-h") {
      r.help = true;
    } else if (arg == "--version") {
      r.version = true;
    } else if (taking_imports && (arg.rfind("-", 0) != 0 || arg == "-")) {
      r.imports.push_back(arg);
    } else if (r.error.empty()) {
      r.error = QString::fromUtf8(t.unknown_option).arg(QString::fromLocal8Bit(argv[i])).toStdString();
    }
  }
  if (!r.error.empty() || r.help || r.version) return r;
  if ((r.new_per_day || r.retention) && !r.plan_given) {
    r.error = t.plan_bad_value;
  } else if (r.export_history_given && !r.export_history_path) {
    r.error = t.export_history_needs_file;
  } else if (r.plan_given || r.export_history_given) {
    if (r.import_given || r.export_given) r.error = t.import_and_export;
  } else if (r.import_given && r.export_given) {
    r.error = t.import_and_export;
  } else if (r.import_given && r.imports.empty()) {
    r.error = t.import_needs_files;
  } else if (r.export_given && !r.export_path) {
    r.error = t.export_needs_file;
  } else if (!r.import_given && !r.export_given) {
    r.help = true;  // --dry-run alone, say
  }
  return r;
}

void print(FILE* to, const std::string& utf8) {
  std::fputs(utf8.c_str(), to);
  if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', to);
}

// The store tells the learner things (a file kept aside, a failed save)
// through the window; here they go to the standard error.
class ConsoleUi : public MainWindowOps {
 public:
  void set_result_text(const Text&) override {}
  void append_result(const Text&) override {}
  Text result_text() override { return {}; }
  Text answer_text() override { return {}; }
  void set_answer_text(const Text&) override {}
  void focus_answer() override {}
  void set_label(const Text&) override {}
  Text label() override { return {}; }
  void set_label_tooltip(const Text&) override {}
  int difficulty_index() override { return -1; }
  bool nonstop_checked() override { return false; }
  void set_nonstop_caption(const Text&) override {}
  void set_window_visible(bool) override {}
  bool window_visible() override { return false; }
  void set_topmost(bool) override {}
  bool topmost() override { return false; }
  void tray_put(const Text&) override {}
  void tray_remove() override {}
  bool tray_shown() override { return false; }
  void dispatch_events(int) override {}
  Answer message_box(const Text& text, Buttons, const Text&, CancelToken*) override {
    print(stderr, gbk::to_utf8(text));
    return Answer::Ok;
  }
  void notify(const Text& text, const Text&) override { print(stderr, gbk::to_utf8(text)); }
};

// The built-in list's words, for a dry run where there is no vocabulary file
// yet (opening the store would create one).
std::vector<WordText> builtin_words() {
  JsonDocument doc;
  doc.load(Text(builtin_vocabulary()));
  std::vector<WordText> out;
  const int32_t n = doc.count(keys::kList);
  for (int32_t i = 0; i < n; ++i) {
    const Text record = Text(keys::kList) + "[" + int_text(i) + "].";
    out.push_back(
        {gbk::to_utf8(doc.get_text(record + keys::kName)), gbk::to_utf8(doc.get_text(record + keys::kMeaning))});
  }
  return out;
}

int run_import(const Request& r, Language lang) {
  const WordbookTexts& t = wordbook_texts(lang == Language::kEnglish);
  switch (hand_to_running_program(r.imports, r.dry_run)) {
    case Handoff::kHandedOver:
      print(stdout, t.handed_over);
      return 0;
    case Handoff::kRefused:
      print(stderr, t.program_running);
      return 1;
    case Handoff::kNotRunning:
      break;
  }
  wordbook::ImportPlan plan;
  if (r.dry_run && !files::exists(vocab_file_path())) {
    std::vector<wordbook::FileRead> read;
    for (const std::string& f : r.imports) read.push_back(wordbook::read_file(f));
    plan = wordbook::plan_against(std::move(read), builtin_words());
  } else {
    plan = wordbook::plan_import(r.imports);
  }
  if (!plan.ok) {
    print(stderr, wordbook::plan_error_text(plan, lang));
    print(stderr, t.plan_refused);
    return 1;
  }
  print(stdout, wordbook::plan_summary(plan, lang));
  if (r.dry_run) {
    print(stdout, t.dry_run_done);
    return 0;
  }
  const wordbook::ImportResult result = wordbook::apply_import(plan, r.replace);
  print(result.ok ? stdout : stderr, wordbook::result_summary(result, lang));
  return result.ok ? 0 : 1;
}

int run_export(const Request& r, Language lang) {
  const WordbookTexts& t = wordbook_texts(lang == Language::kEnglish);
  const std::optional<wordbook::ExportFormat> format = wordbook::export_format_for(*r.export_path);
  if (!format) {
    print(stderr, QString::fromUtf8(t.unknown_export_format).arg(QString::fromStdString(*r.export_path)).toStdString());
    return 2;
  }
  const wordbook::ExportResult result = wordbook::export_vocabulary(*r.export_path, *format);
  print(result.ok ? stdout : stderr, wordbook::export_summary(result, lang));
  return result.ok ? 0 : 1;
}

std::string replace_args(std::string pattern, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    for (std::size_t at; (at = pattern.find(mark)) != std::string::npos;) pattern.replace(at, mark.size(), args[i]);
  }
  return pattern;
}

// --plan [on|off] [--new-per-day N] [--retention R]: sets what was given,
// tells a running program to take it, and prints the plan with today's figures.
int run_plan(const Request& r, Language lang) {
  const WordbookTexts& t = wordbook_texts(lang == Language::kEnglish);
  History& h = history();
  h.open(history_file_path());
  if (r.plan_on || r.new_per_day || r.retention) {
    PlanSettings s = h.settings();
    if (r.plan_on) s.on = *r.plan_on;
    if (r.new_per_day) s.new_per_day = *r.new_per_day;
    if (r.retention) s.retention = *r.retention;
    h.set_settings(s);
    if (h.status() != HistoryStatus::kRecording || !h.flush() || read_plan_settings(history_file_path()) != s) {
      print(stderr, replace_args(t.plan_not_saved, {history_file_path()}));
      h.close();
      return 1;
    }
    if (claim_data_dir(data_dir()) == Claim::kHeld &&
        ask_running_program(data_dir(), {InstanceRequest::Kind::kReloadPlan, {}}, 5000) == InstanceAnswer::kTaken) {
      print(stdout, t.plan_told_running);
    }
  }
  const PlanSettings s = h.settings();
  PlanCounts counts;
  const int64_t today = memory::learning_day_local(std::time(nullptr));
  with_words([&](WordStore& store) {
    const uint64_t generation = store.names_generation();
    h.with_cards([&](const History::CardsView& view) {
      PlanIndex index;
      index.sync(generation, view, [&](const std::function<void(std::string_view)>& take) {
        store.each_name_utf8([&](int32_t, std::string_view name) { take(name); });
      });
      counts = plan_counts(index.cards(), today, h.new_words_on(today), s.new_per_day);
    });
  });
  h.close();
  char retention[16];
  std::snprintf(retention, sizeof retention, "%.2f", s.retention);
  print(stdout, replace_args(t.plan_shown, {s.on ? t.plan_on : t.plan_off, std::to_string(s.new_per_day), retention,
                                            std::to_string(counts.due), std::to_string(counts.new_left)}));
  return 0;
}

int run_export_history(const Request& r, Language lang) {
  const WordbookTexts& t = wordbook_texts(lang == Language::kEnglish);
  std::string why;
  if (!export_history_csv(history_file_path(), *r.export_history_path, &why)) {
    print(stderr, replace_args(t.history_export_failed, {why}));
    return 1;
  }
  print(stdout, replace_args(t.history_exported, {*r.export_history_path}));
  return 0;
}

}  // namespace

std::optional<int> run_command_line(int argc, char** argv) {
  bool asked = false;
  for (int i = 1; i < argc; ++i) asked = asked || is_ours(argv[i]);
  if (!asked) return std::nullopt;

  const Language lang = wordbook::language_from_environment();
  const Request r = parse(argc, argv, lang);
  if (!r.error.empty()) {
    print(stderr, r.error);
    print(stderr, wordbook_texts(lang == Language::kEnglish).usage);
    return 2;
  }
  if (r.help) {
    print(stdout, wordbook_texts(lang == Language::kEnglish).usage);
    return 0;
  }
  if (r.version) {
    print(stdout, std::string("vocab-drill ") + kVersion);
    return 0;
  }

  // No display: the core application is enough for files and paths.
  QCoreApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("vocab-drill"));
  set_data_dir(choose_data_dir());
  ConsoleUi console;
  set_ui(&console);
  set_daily_backups(true);
  const int code = r.plan_given             ? run_plan(r, lang)
                   : r.export_history_given ? run_export_history(r, lang)
                   : r.import_given         ? run_import(r, lang)
                                            : run_export(r, lang);
  set_ui(nullptr);
  return code;
}

Handoff hand_to_running_program(const std::vector<std::string>& files, bool dry_run) {
  return hand_import_to_running_program(files, dry_run);
}

}  // namespace vd
