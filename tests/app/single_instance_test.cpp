// One program per data directory: the directory's lock, the requests a
// second start or a command-line import sends to the program that runs, and
// the decisions built on them. The "other program" is played in this process
// by a lock and a server of its own; whatever waits for its answer runs on a
// worker thread while this thread serves the server's events.
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "core/shared_state.h"
#include "core/threads.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"
#include "wordlist/import_preview.h"
#include "wordlist/word_books.h"
#include "wordlist/wordlist.h"

namespace vd {
namespace {

using namespace std::chrono_literals;

// Runs f on a worker thread and serves this thread's events until it is done.
template <class F>
auto off_thread(F f) {
  auto done = std::async(std::launch::async, std::move(f));
  while (done.wait_for(0ms) != std::future_status::ready) QTest::qWait(5);
  return done.get();
}

// A program that runs on a directory: it holds the lock and answers requests
// (taking them while `take` is true).
struct OtherProgram {
  explicit OtherProgram(const std::string& dir, bool listen = true) : lock(dir) {
    EXPECT_EQ(lock.claim(), Claim::kClaimed);
    if (listen) {
      server = std::make_unique<InstanceServer>(dir, [this](const InstanceRequest& r) {
        requests.push_back(r);
        return take;
      });
      EXPECT_TRUE(server->listening());
    }
  }
  DataDirLock lock;
  std::unique_ptr<InstanceServer> server;
  std::vector<InstanceRequest> requests;
  bool take = true;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override { release_data_dir(); }
  std::string dir() const { return dir_.path().toStdString(); }

  QTemporaryDir dir_;
};

TEST_F(SingleInstanceTest, OneHolderPerDirectoryUntilItLetsGo) {
  QTemporaryDir other_dir;
  DataDirLock first(dir()), second(dir()), elsewhere(other_dir.path().toStdString());
  EXPECT_EQ(first.claim(), Claim::kClaimed);
  EXPECT_EQ(second.claim(), Claim::kHeld);
  EXPECT_EQ(elsewhere.claim(), Claim::kClaimed);
  first.release();
  EXPECT_EQ(second.claim(), Claim::kClaimed);
  EXPECT_EQ(first.claim(), Claim::kHeld);

  DataDirLock nowhere(dir() + "/no/such/folder");
  EXPECT_EQ(nowhere.claim(), Claim::kUnavailable);
}

TEST_F(SingleInstanceTest, ALockLeftByAProgramThatIsGoneIsTakenOver) {
  // A lock file as a killed program leaves it: its process no longer runs.
  QProcess gone;
  gone.start(QStringLiteral("true"), {});
  ASSERT_TRUE(gone.waitForStarted());
  const qint64 pid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished());
  QFile left(dir_.filePath(QStringLiteral(".vocab-drill.lock")));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.write(QByteArray::number(pid) + "\nvocab-drill\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  left.close();

  DataDirLock lock(dir());
  EXPECT_EQ(lock.claim(), Claim::kClaimed);
}

TEST_F(SingleInstanceTest, TheServerNameIsTheDirectorysWhicheverWayItIsWritten) {
  const QString link = dir_.filePath(QStringLiteral("link"));
  const QString real = dir_.filePath(QStringLiteral("real"));
  ASSERT_TRUE(QDir().mkdir(real));
  ASSERT_TRUE(QFile::link(real, link));
  const QString name = instance_server_name(real.toStdString());
  EXPECT_EQ(instance_server_name(link.toStdString()), name);
  EXPECT_EQ(instance_server_name(real.toStdString() + "/"), name);
  EXPECT_EQ(instance_server_name(dir() + "/real/../real"), name);
  EXPECT_NE(instance_server_name(dir()), name);
}

// A request and the answer it gets from a running program.
struct RequestCase {
  const char* label;
  InstanceRequest request;
  bool take;
  InstanceAnswer answer;
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.label; }

class RequestTest : public SingleInstanceTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, TheRunningProgramGetsTheRequestAndAnswers) {
  const RequestCase& c = GetParam();
  OtherProgram running(dir());
  running.take = c.take;
  const std::string d = dir();
  EXPECT_EQ(off_thread([&] { return ask_running_program(d, c.request, 5000); }), c.answer);
  ASSERT_EQ(running.requests.size(), 1u);
  EXPECT_EQ(running.requests[0].kind, c.request.kind);
  EXPECT_EQ(running.requests[0].files, c.request.files);
}

const RequestCase kRequestCases[] = {
    {"BringForward", {}, true, InstanceAnswer::kTaken},
    {"Import",
     {InstanceRequest::Kind::kImport, {"/home/me/cet4.csv", "/home/me/单词 本.json"}},
     true,
     InstanceAnswer::kTaken},
    {"ImportWhileBusy", {InstanceRequest::Kind::kImport, {"/home/me/cet4.csv"}}, false, InstanceAnswer::kBusy},
};
INSTANTIATE_TEST_SUITE_P(SingleInstance, RequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SingleInstanceTest, NobodyListeningOrNobodyAnsweringIsNoAnswer) {
  EXPECT_EQ(ask_running_program(dir(), {}, 2000), InstanceAnswer::kNoAnswer);

  // A program that takes the connection but never answers (hung).
  QLocalServer silent;
  ASSERT_TRUE(silent.listen(instance_server_name(dir())));
  const std::string d = dir();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(off_thread([&] { return ask_running_program(d, {}, 300); }), InstanceAnswer::kNoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(SingleInstanceTest, ASecondStartBringsTheRunningProgramForwardAndEnds) {
  OtherProgram running(dir());
  const std::string d = dir();
  EXPECT_EQ(off_thread([&] { return claim_or_bring_forward(d, 5000); }), StartDecision::kHandedOver);
  ASSERT_EQ(running.requests.size(), 1u);
  EXPECT_EQ(running.requests[0].kind, InstanceRequest::Kind::kBringForward);
  // It never took the directory: the running program is its only saver.
  running.lock.release();
  DataDirLock next(dir());
  EXPECT_EQ(next.claim(), Claim::kClaimed);
}

TEST_F(SingleInstanceTest, AFirstStartTakesTheDirectoryAndKeepsOthersOut) {
  EXPECT_EQ(claim_or_bring_forward(dir(), 5000), StartDecision::kRun);
  DataDirLock second(dir());
  EXPECT_EQ(second.claim(), Claim::kHeld);
  release_data_dir();
  EXPECT_EQ(second.claim(), Claim::kClaimed);
}

TEST_F(SingleInstanceTest, AHolderThatNeverAnswersEndsTheStartAfterItsTime) {
  OtherProgram holder(dir(), /*listen=*/false);  // a command-line import at work, or a hung program
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(claim_or_bring_forward(dir(), 300), StartDecision::kNoAnswer);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(hand_import_to_running_program(dir(), {"a.csv"}, false, 300), Handoff::kRefused);
}

TEST_F(SingleInstanceTest, AStartWaitsForACommandLineImportToFinish) {
  auto holder = std::make_unique<OtherProgram>(dir(), /*listen=*/false);
  const std::string d = dir();
  auto decision = std::async(std::launch::async, [d] { return claim_or_bring_forward(d, 10000); });
  EXPECT_EQ(decision.wait_for(400ms), std::future_status::timeout);
  holder.reset();  // the import has saved and ends
  EXPECT_EQ(decision.get(), StartDecision::kRun);
}

// A command-line import: handed over, refused, or done here.
struct HandoffCase {
  const char* label;
  bool running;
  bool take;
  bool dry_run;
  Handoff result;
};
void PrintTo(const HandoffCase& c, std::ostream* os) { *os << c.label; }

class HandoffTest : public SingleInstanceTest, public ::testing::WithParamInterface<HandoffCase> {};

TEST_P(HandoffTest, TheImportGoesWhereTheDirectoryIsWorkedOn) {
  const HandoffCase& c = GetParam();
  std::unique_ptr<OtherProgram> running;
  if (c.running) {
    running = std::make_unique<OtherProgram>(dir());
    running->take = c.take;
  }
  const std::string d = dir();
  const Handoff result = off_thread([&] { return hand_import_to_running_program(d, {"cet4.csv"}, c.dry_run, 5000); });
  EXPECT_EQ(result, c.result);

  const std::size_t asked = c.running && !c.dry_run ? 1 : 0;
  if (running) {
    ASSERT_EQ(running->requests.size(), asked);
    if (asked) {
      // A path relative to the command line's directory reaches the program whole.
      EXPECT_EQ(running->requests[0].files,
                std::vector<std::string>{QDir::current().filePath("cet4.csv").toStdString()});
    }
  }
  if (result == Handoff::kNotRunning && !c.dry_run) {
    // Done here: the directory is this process's until it ends.
    DataDirLock program(dir());
    EXPECT_EQ(program.claim(), Claim::kHeld);
  }
}

const HandoffCase kHandoffCases[] = {
    {"NothingRuns", false, true, false, Handoff::kNotRunning},
    {"HandedOver", true, true, false, Handoff::kHandedOver},
    {"RefusedWhileBusy", true, false, false, Handoff::kRefused},
    {"DryRunIsDoneHere", true, true, true, Handoff::kNotRunning},
};
INSTANTIATE_TEST_SUITE_P(SingleInstance, HandoffTest, ::testing::ValuesIn(kHandoffCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The running program's answers, on its own window.
class ServeTest : public SingleInstanceTest {
 protected:
  void SetUp() override {
    SingleInstanceTest::SetUp();
    set_data_dir(dir());
    vocab_close();
    set_ui(&fake_);
    main_.resize(459, 197);
    main_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
    set_wordlist_parent(&main_);
  }
  void TearDown() override {
    set_wordlist_parent(nullptr);
    if (ImportPreview* p = open_preview()) p->reject();
    while (import_running() || running_threads() > 0) QTest::qWait(5);
    vocab_close();
    SingleInstanceTest::TearDown();
  }
  testing::FakeUi fake_;
  QWidget main_;
};

TEST_F(ServeTest, BringingForwardRestoresAMinimizedWindowButNotOneAwayForARest) {
  main_.setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(serve_request({}, &main_));
  EXPECT_FALSE(main_.isMinimized());
  EXPECT_TRUE(main_.isVisible());

  main_.hide();  // a rest
  EXPECT_TRUE(serve_request({}, &main_));
  EXPECT_FALSE(main_.isVisible());
}

TEST_F(ServeTest, AnImportIsPreviewedAndASecondOneWhileItIsOpenIsRefused) {
  const QString path = dir_.filePath(QStringLiteral("cet4.csv"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("orchard,果园\n");
  f.close();
  const InstanceRequest request{InstanceRequest::Kind::kImport, {path.toStdString()}};

  EXPECT_TRUE(serve_request(request, &main_));
  for (int i = 0; i < 2000 && !open_preview(); ++i) QTest::qWait(5);
  ASSERT_NE(open_preview(), nullptr);
  EXPECT_EQ(open_preview()->parentWidget(), &main_);
  EXPECT_EQ(open_preview()->plan().new_words.size(), 1u);
  EXPECT_FALSE(serve_request(request, &main_));
}

}  // namespace
}  // namespace vd
