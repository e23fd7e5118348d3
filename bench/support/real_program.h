// The program itself, for benchmarks that measure what a learner meets: a
// copy of the built vocab-drill in a fresh directory (its data directory),
// started as a process of its own on an X display with a window manager.
//
//   Desktop& desktop = Desktop::shared();   // $DISPLAY, or an Xvfb of our own
//   RealProgram program(VD_PROGRAM);        // copied into a temporary directory
//   program.start();
//   const QString window = program.wait_window();
//   program.double_click_label(window);
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

namespace vd::bench {

// Runs the event loop for `ms`.
inline void run_event_loop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs a tool to its end; its standard output, trimmed ("" when it failed).
inline QString run_tool(const QString& program, const QStringList& args, int timeout_ms = 10'000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeout_ms)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The X display the program runs on: the one in DISPLAY, or else an Xvfb
// with openbox of the benchmark's own, stopped when the benchmark ends.
class Desktop {
 public:
  static Desktop& shared() {
    static Desktop desktop;
    return desktop;
  }
  bool ready() const { return ready_; }

  ~Desktop() {
    for (QProcess* p : {&wm_, &xvfb_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished();
    }
  }

 private:
  Desktop() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
      ready_ = true;
      return;
    }
    int n = 90;
    while (n < 200 && (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                       QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))))
      ++n;
    const QString display = QStringLiteral(":%1").arg(n);
    xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb_.start(QStringLiteral("Xvfb"),
                {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                 QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    qputenv("DISPLAY", display.toUtf8());
    for (int i = 0; i < 100 && !ready_; ++i) {
      ready_ = !run_tool(QStringLiteral("xdpyinfo"), {}).isEmpty();
      if (!ready_) run_event_loop(100);
    }
    if (!ready_) return;
    wm_.start(QStringLiteral("openbox"), {});
    run_event_loop(500);
  }

  QProcess xvfb_, wm_;
  bool ready_ = false;
};

// The program to measure: VOCAB_DRILL_PROGRAM when set (another build, to
// compare), else the one built with the benchmark.
inline QString program_binary(const char* built) {
  const QString given = qEnvironmentVariable("VOCAB_DRILL_PROGRAM");
  return given.isEmpty() ? QString::fromUtf8(built) : given;
}

// A copy of the program in a directory of its own, where it keeps its files.
class RealProgram {
 public:
  explicit RealProgram(const QString& binary) { ok_ = dir_.isValid() && QFile::copy(binary, path()); }
  ~RealProgram() { stop(); }

  bool ok() const { return ok_; }
  QString dir() const { return dir_.path(); }
  QString path() const { return dir_.filePath(QStringLiteral("vocab-drill")); }
  QProcess& process() { return process_; }

  // Starts it with the benchmark's environment (its sound server among it),
  // on the X display; `extra` is added to the environment.
  void start(const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(extra);
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(dir());
    process_.start(path(), {});
  }
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();  // saves and ends
    if (!process_.waitForFinished(10'000)) process_.kill();
    process_.waitForFinished();
  }

  // The main window's X id once it is shown ("" when it did not come up).
  QString wait_window(int timeout_ms = 20'000) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeout_ms) {
      const QString id = run_tool(
          QStringLiteral("xdotool"),
          {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
           QString::number(process_.processId()), QStringLiteral("--name"), QStringLiteral("又是木舟君出品")});
      if (!id.isEmpty()) return id.section(QLatin1Char('\n'), 0, 0);
      run_event_loop(20);
    }
    return {};
  }

  // Double-clicks the prompt label (336,16, 112 x 40 in the client area) as
  // the learner does; returns when the second click has been sent.
  static bool double_click_label(const QString& window) {
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("360"),
                QStringLiteral("30"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}) == 0;
  }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  bool ok_ = false;
};

}  // namespace vd::bench
