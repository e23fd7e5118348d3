// vocab-drill: the program's entry point. It builds the shared state, the
// hidden canvas window and the main window, wires the window's events to the
// subsystems, and runs the message loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app/study_ui.h"
#include "app/tray.h"
#include "app/version.h"
#include "core/shared_state.h"
#include "core/threads.h"
#include "drill/intake.h"
#include "progress/progress_window.h"
#include "rest/rest.h"
#include "speech/pronunciation.h"
#include "store/vocab_store.h"
#include "text/texts.h"
#include "wordlist/word_books.h"
#include "wordlist/wordlist.h"

int main(int argc, char** argv) {
  // --import, --export, --help, ...: work without a window, then the end.
  if (const std::optional<int> code = vd::run_command_line(argc, argv)) return *code;

  // Platforms such as offscreen or vnc need no display; xcb and wayland do.
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  const bool needs_display = platform.empty() || platform.rfind("xcb", 0) == 0 || platform.rfind("wayland", 0) == 0;
  if (needs_display && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "vocab-drill needs a graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                 "try: xvfb-run -a %s\n",
                 argv[0]);
    return 1;
  }

  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("vocab-drill"));
  app.setQuitOnLastWindowClosed(false);  // the window hides during rests

  // The message boxes' buttons speak Chinese (确定, 取消, 是, 否), as the rest
  // of the program does, whatever the desktop's language.
  QTranslator qt_chinese;
  if (qt_chinese.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qt_chinese);

  vd::set_data_dir(vd::choose_data_dir());
  // g_vocab_doc exists from here on (a static object holding an empty document).

  // One program per data directory: a second start brings the first one's
  // window forward and ends, before it has read or written anything.
  switch (vd::claim_or_bring_forward(vd::data_dir())) {
    case vd::StartDecision::kRun:
      break;
    case vd::StartDecision::kHandedOver:
      return 0;
    case vd::StartDecision::kNoAnswer:
      std::fprintf(stderr, "%s%s\n", vd::gbk::to_utf8(vd::texts().program_not_answering).c_str(),
                   vd::data_dir().c_str());
      return 1;
  }

  vd::CanvasWindow canvas;  // created hidden and never shown

  vd::WindowHandlers handlers;
  handlers.created = [] { vd::start_thread(vd::startup_init); };
  handlers.tray_event = [](int kind) { vd::tray_icon_event(kind); };
  handlers.destroyed = [] { vd::save_and_exit(); };
  handlers.answer_key_down = [](int key, int mods) { vd::answer_key_down(key, mods); };
  handlers.label_double_clicked = [] { vd::label_double_clicked(); };
  handlers.label_right_released = [] { vd::label_right_released(); };
  handlers.nonstop_clicked = [] { vd::nonstop_box_clicked(); };
  handlers.info_clicked = [] { vd::info_button_clicked(); };
  handlers.files_dropped = [](const std::vector<std::string>& files) { vd::start_import(files); };
  handlers.open_plan = [] { vd::open_plan_window(); };
  handlers.open_progress = [] { vd::open_progress_window(); };
  handlers.error_drill = [] { vd::start_error_drill(); };

  // 练习这些词 in the progress window starts the error-word drill over them.
  vd::set_practise_words([](std::vector<std::string> names) { vd::start_error_drill(std::move(names)); });
  vd::MainWindow window(handlers);
  vd::WindowOps ops(&window);
  vd::set_ui(&ops);
  vd::set_wordlist_parent(&window);
  vd::InstanceServer instance(
      vd::data_dir(), [&window](const vd::InstanceRequest& request) { return vd::serve_request(request, &window); });
  vd::set_daily_backups(true);
  vd::install_signal_handlers();
  vd::save_at_exit();

  // The end of the desktop session saves like closing the window.
  QObject::connect(&app, &QGuiApplication::commitDataRequest,
                   [](QSessionManager&) { vd::vocab_access({.save_file = true}); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { vd::save_and_exit(); });

  window.show();
  vd::prepare_pronunciation();
  return app.exec();
}
