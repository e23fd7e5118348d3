// The info button's prompt, run on its own thread as the program runs it,
// with FakeUi answering the boxes and a plain widget as the main window.
#include <QEvent>
#include <QListView>
#include <QWidget>
#include <atomic>
#include <future>

#include "core/shared_state.h"
#include "drill/check_answer.h"
#include "drill/intake.h"
#include "platform/qtext.h"
#include "wordlist/wordlist.h"
#include "wordlist/wordlist_window.h"
#include "wordlist_fixture.h"

namespace vd::testing {
namespace {

// Counts how often the main window is blocked and unblocked by a modal window.
struct BlockWatch : QObject {
  int blocked = 0, unblocked = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowBlocked) ++blocked;
    if (e->type() == QEvent::WindowUnblocked) ++unblocked;
    return false;
  }
};

class StatisticsPromptTest : public WordListFixture {
 protected:
  void SetUp() override {
    WordListFixture::SetUp();
    main_.setObjectName(QStringLiteral("窗口_主"));
    main_.resize(459, 197);
    main_.installEventFilter(&watch_);
    main_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
    set_wordlist_parent(&main_);
  }
  void TearDown() override {
    WordListFixture::TearDown();
    set_wordlist_parent(nullptr);
  }

  // Clicks the info button and serves the UI thread until the prompt is done.
  void run_prompt() {
    info_button_clicked();
    ASSERT_TRUE(pump_until([] { return running_threads() == 0; }));
  }
  static WordListWindow* open_window() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* list = qobject_cast<WordListWindow*>(w); list && list->isVisible()) return list;
    }
    return nullptr;
  }

  BlockWatch watch_;
  QWidget main_;
};

TEST_F(StatisticsPromptTest, ShowsTheRecordOfTheCurrentWordAndNoChangesNothing) {
  open_store();
  vocab_access({.total = 1, .value = "12"});
  vocab_access({.key = "Occurrences", .index = 2, .value = "3", .as_json = true});
  vocab_access({.key = "Number_of_guesses", .index = 2, .value = "7", .as_json = true});
  g_current_index = 2;
  g_current_word.set("stale");  // the prompt reads the record, not the drill's copy
  fake_.topmost_on = false;     // whatever it was before, it is on afterwards
  fake_.on_box = [](const BoxRecord&, CancelToken*) { return Answer::No; };
  const Text doc_before = document();
  const Text file_before = file_bytes();

  run_prompt();

  const auto boxes = fake_.box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            gbk("按是打开单词操作，否返回\r\n已经猜测了12次单词了哦，加油！\r\n单词：vocabulary\r\n意思：词汇\r\n"
                "共遇到3次\r\n共猜测7次"));
  EXPECT_EQ(boxes[0].buttons, Buttons::YesNo);
  EXPECT_EQ(boxes[0].title, gbk("信息："));
  EXPECT_EQ(fake_.topmost_log, (std::vector<bool>{false, true}));
  EXPECT_EQ(open_window(), nullptr);
  EXPECT_EQ(document(), doc_before);
  EXPECT_EQ(file_bytes(), file_before);
  EXPECT_EQ(watch_.blocked, 0);
}

TEST_F(StatisticsPromptTest, TheDrillGoesOnWhileThePromptIsOpen) {
  open_store();
  g_current_word.set("decline");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> prompt_open{false};
  fake_.on_box = [&](const BoxRecord&, CancelToken*) {
    prompt_open = true;
    released.wait_for(std::chrono::seconds(20));
    return Answer::No;
  };
  info_button_clicked();
  ASSERT_TRUE(pump_until([&] { return prompt_open.load(); }));

  // A judge started now (Enter in the answer box) runs to its end.
  g_answer_slot.put("decide");
  start_thread(check_answer);
  EXPECT_TRUE(fake_.wait_until([&] { return fake_.result.rfind("decide\r\n", 0) == 0; }));
  EXPECT_EQ(g_attempts.load(), 1);
  EXPECT_EQ(vocab_access({.key = "Name", .index = 0}), "decline");  // the store serves other threads
  EXPECT_TRUE(pump_until([] { return running_threads() == 1; }));   // the judge ends, the prompt still waits
  EXPECT_EQ(fake_.closed_boxes(), 0);

  release.set_value();
  ASSERT_TRUE(pump_until([] { return running_threads() == 0; }));
  EXPECT_EQ(fake_.topmost_log, (std::vector<bool>{false, true}));
}

TEST_F(StatisticsPromptTest, YesOpensTheWordListModalOverTheMainWindowUntilItCloses) {
  open_store();
  fake_.on_box = [](const BoxRecord& box, CancelToken*) {
    return box.buttons == Buttons::YesNoCancel ? Answer::No : Answer::Yes;
  };
  info_button_clicked();
  WordListWindow* window = nullptr;
  ASSERT_TRUE(pump_until([&] { return (window = open_window()) != nullptr; }));

  EXPECT_EQ(window->parentWidget(), &main_);
  EXPECT_NE(window->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), window);
  EXPECT_GE(watch_.blocked, 1);
  EXPECT_EQ(from_qstring(window->windowTitle()), gbk("共34个单词"));
  EXPECT_EQ(window->findChild<QListView*>()->model()->rowCount(), 34);
  // The program's message boxes have no owner; one shown now (the save
  // report, the closing question) must not be blocked by the word list.
  QWidget box;
  BlockWatch box_watch;
  box.installEventFilter(&box_watch);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_EQ(box_watch.blocked, 0);
  box.hide();
  // Still waiting for the window: always-on-top stays off.
  QTest::qWait(50);
  EXPECT_EQ(running_threads(), 1);
  EXPECT_EQ(fake_.topmost_log, (std::vector<bool>{false}));

  window->close();  // the question is answered No
  ASSERT_TRUE(pump_until([] { return running_threads() == 0; }));
  EXPECT_EQ(fake_.topmost_log, (std::vector<bool>{false, true}));
  EXPECT_EQ(open_window(), nullptr);
  EXPECT_GE(watch_.unblocked, 1);
  EXPECT_EQ(fake_.box_log().size(), 2u);
}

TEST_F(StatisticsPromptTest, ASecondOpeningRebuildsTheListFromTheStore) {
  open_store();
  fake_.on_box = [](const BoxRecord& box, CancelToken*) {
    return box.buttons == Buttons::YesNoCancel ? Answer::No : Answer::Yes;
  };
  for (const char* expected : {"共34个单词", "共35个单词"}) {
    SCOPED_TRACE(expected);
    info_button_clicked();
    WordListWindow* window = nullptr;
    ASSERT_TRUE(pump_until([&] { return (window = open_window()) != nullptr; }));
    EXPECT_EQ(from_qstring(window->windowTitle()), gbk(expected));
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("按钮_新建")), Qt::LeftButton);
    window->close();
    ASSERT_TRUE(pump_until([] { return running_threads() == 0; }));
  }
}

}  // namespace
}  // namespace vd::testing
