// The word-list window on the built-in vocabulary, driven through its real
// widgets (offscreen), with FakeUi answering its message boxes.
#include <QAction>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "history/history.h"
#include "platform/qtext.h"
#include "progress/progress_window.h"
#include "store/word_store.h"
#include "text/texts.h"
#include "wordlist/wordlist_window.h"
#include "wordlist_fixture.h"

namespace vd::testing {
namespace {

// Adds helpers that address the window's controls by object name, type as a learner would, and
// read records back through vocab_access.
class WordListWindowTest : public WordListWindowFixture {
 protected:
  QLineEdit* name_box() { return control<QLineEdit>("编辑框_单词"); }
  QLineEdit* meaning_box() { return control<QLineEdit>("编辑框_意思"); }
  void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
  void click_item(int row) {
    QListView* l = list();
    const QModelIndex index = l->model()->index(row, 0);
    // With 34 rows in a 152-pixel list, a row can lie below the viewport, where its visualRect is
    // outside the visible area; scrolling first makes sure the click lands on the row.
    l->scrollTo(index);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualRect(index).center());
  }
  // Replaces an edit box's text by typing, as the learner would: letters on
  // the keyboard, Chinese through the input method.
  void type(QLineEdit* box, const char* utf8) {
    // Emptying the box by key input instead of setText keeps the box's editing signals as they
    // fire for real typing.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    const QString text = QString::fromUtf8(utf8);
    // A single character at 0x80 or above sends the whole text as one input-method commit. For
    // example, "apple" goes as five key clicks, while "苹果" or "ｎｉｃｅ" goes as one commit.
    bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
      QTest::keyClicks(box, text);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(box, &commit);
    }
    // An ASSERT in a helper only leaves the helper, so the calling test goes on after a failure
    // here.
    ASSERT_EQ(box->text(), text);
  }
  Text caption() { return from_qstring(window_->windowTitle()); }
  Text item_text(int row) { return from_qstring(row_text(row)); }
  // Reads field `key` of record `index` as text.
  Text stored(const char* key, int32_t index) { return vocab_access({.key = key, .index = index}); }
};

TEST_F(WordListWindowTest, OpensWithEveryWordInFileOrderAndNothingSelected) {
  EXPECT_EQ(caption(), gbk("共34个单词"));
  ASSERT_EQ(rows(), 34);
  // Item i shows record i's name for all 34 records, which proves the rows follow file order.
  for (int i = 0; i < 34; ++i) EXPECT_EQ(item_text(i), stored("Name", i)) << i;
  EXPECT_EQ(item_text(0), "decline");
  EXPECT_EQ(item_text(31), "into");
  EXPECT_EQ(item_text(33), "delete");
  // -1 means no selection, and the edit boxes start empty.
  EXPECT_EQ(window_->selection_index(), -1);
  EXPECT_TRUE(name_box()->text().isEmpty());
  EXPECT_TRUE(meaning_box()->text().isEmpty());
  EXPECT_TRUE(fake_.box_log().empty());
}

// The context menu's 学习进度… opens the progress window over this vocabulary
// (no history yet: every word is new).
TEST_F(WordListWindowTest, ContextMenuOpensTheProgressWindow) {
  auto* action = window_->findChild<QAction*>(QStringLiteral(u"菜单项_学习进度"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(from_qstring(action->text()), texts().progress_action);
  action->trigger();
  QWidget* progress = nullptr;
  // The progress window is found among the top-level widgets by its object name. With no history,
  // all 34 words count as new.
  ASSERT_TRUE(pump_until([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral(u"窗口_学习进度") && w->isVisible()) progress = w;
    return progress != nullptr;
  }));
  auto* new_words = progress->findChild<QLabel*>(QStringLiteral(u"标签_新词"));
  ASSERT_NE(new_words, nullptr);
  EXPECT_TRUE(pump_until([&] { return new_words->text() == to_qstring(texts().progress_stand_new).arg(34); }))
      << new_words->text().toStdString();
  // A second time raises the same window.
  action->trigger();
  // Gives a second window time to appear, so a wrongly opened duplicate would be counted.
  pump_for(100);
  int windows = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    windows += w->objectName() == QStringLiteral(u"窗口_学习进度") && w->isVisible();
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(progress->isVisible());
  progress->close();
}

TEST_F(WordListWindowTest, ControlsStandAtTheirPlacesWithTheirFont) {
  struct Case {
    const char* name;
    const char* kind;
    QRect geometry;
    const char* text;
  };
  const Case cases[] = {
      {"列表框_单词列表", "QListView", {8, 8, 160, 152}, nullptr},
      {"标签1", "QLabel", {176, 24, 80, 24}, "单词"},
      {"编辑框_单词", "QLineEdit", {176, 56, 88, 24}, ""},
      {"标签2", "QLabel", {176, 88, 80, 24}, "意思"},
      {"编辑框_意思", "QLineEdit", {176, 120, 88, 24}, ""},
      {"按钮_新建", "QPushButton", {280, 40, 80, 32}, "新建"},
      {"按钮_保存", "QPushButton", {280, 112, 80, 32}, "保存"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* w = control(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(c.kind));
    EXPECT_EQ(w->geometry(), c.geometry);
    EXPECT_EQ(w->font().family(), QStringLiteral("霞鹜文楷"));
    EXPECT_EQ(w->font().pixelSize(), 12);
    // QFontInfo reports the family actually resolved. A missing font falls back to another family
    // and fails here, whichever of its two names it is found under.
    const QString used = QFontInfo(w->font()).family();
    EXPECT_TRUE(used == QStringLiteral("霞鹜文楷") || used == QStringLiteral("LXGW WenKai")) << used.toStdString();
    if (!c.text) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
  EXPECT_EQ(window_->objectName(), QStringLiteral("窗口_词库"));
  EXPECT_EQ(window_->pos(), QPoint(50, 50));
  // 373 x 193 with a fixed single frame (3-pixel sides, 23-pixel title bar).
  EXPECT_EQ(window_->size(), QSize(367, 164));
  // Equal minimum and maximum sizes make the window impossible to resize.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
}

TEST_F(WordListWindowTest, SelectingAnItemShowsItsWordAndMeaning) {
  click_item(3);
  EXPECT_EQ(window_->selection_index(), 3);
  EXPECT_EQ(from_qstring(name_box()->text()), "list");
  EXPECT_EQ(from_qstring(meaning_box()->text()), gbk("(列)表"));

  click_item(31);
  EXPECT_EQ(from_qstring(name_box()->text()), "into");
  EXPECT_EQ(from_qstring(meaning_box()->text()), gbk("到...里; 成, 为; 进入到; 转入"));

  // The Down key moves from row 31 to row 32, and the edit boxes follow, so they update on a
  // change of current row and not only on a click.
  QTest::keyClick(list(), Qt::Key_Down);  // the keyboard selects too
  EXPECT_EQ(window_->selection_index(), 32);
  EXPECT_EQ(from_qstring(name_box()->text()), "laughter");
  EXPECT_EQ(from_qstring(meaning_box()->text()), gbk("笑声"));
}

// The rows are as wide as the widest name, as each row's own text would make
// them: a name wider than the list box gives it a horizontal scroll bar that
// reaches the name's end, whether the name was there at the opening or saved
// since; with only short names there is none.
TEST_F(WordListWindowTest, TheListScrollsSidewaysExactlyAsFarAsItsWidestName) {
  const char* kLong = "a phrase far too long for the list box to show whole";
  const QFontMetrics metrics(list()->font());
  // The scroll maximum plus the viewport width gives the full content width that scrolling
  // reaches.
  auto reach = [&] { return list()->horizontalScrollBar()->maximum() + list()->viewport()->width(); };
  auto settle = [&] {
    // Forces the delayed item layout now; the following processEvents lets the scroll bar range
    // update before it is read.
    list()->doItemsLayout();
    QApplication::processEvents();
  };
  settle();
  EXPECT_EQ(list()->horizontalScrollBar()->maximum(), 0);  // the built-in names fit

  click_item(20);
  type(name_box(), kLong);
  click("按钮_保存");
  settle();
  const int text_width = metrics.horizontalAdvance(QString::fromUtf8(kLong));
  EXPECT_GE(reach(), text_width);
  // The reach may exceed the text's advance by at most 20 pixels, so rows must not be padded or
  // sized by anything else.
  EXPECT_LE(reach(), text_width + 20);  // the row's margins, no more

  // Opened afresh over the same vocabulary.
  window_ = std::make_unique<WordListWindow>();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  settle();
  EXPECT_EQ(item_text(20), kLong);
  EXPECT_GE(reach(), text_width);
  EXPECT_LE(reach(), text_width + 20);
}

TEST_F(WordListWindowTest, NewTwiceAppendsTwoEmptyWordsAndSelectsTheLast) {
  const Text file_before = file_bytes();
  click_item(0);  // fills the edit boxes, which 新建 must empty
  // Each press appends one empty record and selects it. Two presses give 34 + 2 = 36 records, with
  // the selection on 35 and the boxes emptied again.
  click("按钮_新建");
  click("按钮_新建");

  EXPECT_EQ(caption(), gbk("共36个单词"));
  ASSERT_EQ(rows(), 36);
  EXPECT_EQ(item_text(34), "");
  EXPECT_EQ(item_text(35), "");
  EXPECT_EQ(item_text(33), "delete");
  EXPECT_EQ(window_->selection_index(), 35);
  EXPECT_TRUE(name_box()->text().isEmpty());
  EXPECT_TRUE(meaning_box()->text().isEmpty());
  // count_words returns the record count as text.
  EXPECT_EQ(vocab_access({.count_words = true}), "36");
  EXPECT_EQ(vocab_access({.key = "Occurrences", .index = 35, .as_json = true}), "0");
  EXPECT_EQ(file_bytes(), file_before);  // in memory only until a save
  EXPECT_TRUE(fake_.box_log().empty());
}

TEST_F(WordListWindowTest, EnterInAnEditBoxPressesNoButton) {
  click_item(1);
  type(name_box(), "guesses");
  // Return in the word box and keypad Enter in the meaning box must press no default button. So
  // nothing is saved: record 1 stays "guess", the rows stay at 34, no box is shown and the window
  // stays open.
  QTest::keyClick(name_box(), Qt::Key_Return);
  QTest::keyClick(meaning_box(), Qt::Key_Enter);
  EXPECT_EQ(rows(), 34);
  EXPECT_EQ(stored("Name", 1), "guess");
  EXPECT_TRUE(fake_.box_log().empty());
  EXPECT_TRUE(window_->isVisible());
}

// 保存: the report, the record and the list item, for each kind of selection.
struct SaveCase {
  const char* label;
  int select;           // the item clicked first; -1: none, kNew: 新建
  const char* name;     // typed into 编辑框_单词; nullptr: left as it was
  const char* meaning;  // typed into 编辑框_意思
  // The expected report, in UTF-8 here and compared after conversion to GBK.
  const char* report;
};
// Distinct from -1, which means nothing is selected.
constexpr int kNew = -2;
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.label; }

class SaveTest : public WordListWindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, ReportsTheOldAndNewTextsAndChangesTheSelectedRecord) {
  const SaveCase& c = GetParam();
  if (c.select == kNew) {
    click("按钮_新建");
  } else if (c.select >= 0) {
    click_item(c.select);
  }
  // Read before typing; it is -1 when nothing was selected.
  const int32_t index = window_->selection_index();
  if (c.name) type(name_box(), c.name);
  type(meaning_box(), c.meaning);
  const Text doc_before = document();
  // Read back from the box, so the case that leaves the name untouched compares against what
  // selecting the item put there.
  const Text typed_name = from_qstring(name_box()->text());

  click("按钮_保存");

  const auto boxes = fake_.box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, gbk(c.report));
  EXPECT_EQ(boxes[0].buttons, Buttons::Ok);
  EXPECT_EQ(boxes[0].title, gbk("信息："));
  // A save with no selection still shows its report, built from empty texts.
  if (index < 0) {
    EXPECT_EQ(document(), doc_before);  // record -1 does not exist: nothing changes
    EXPECT_EQ(rows(), 34);
    return;
  }
  EXPECT_EQ(stored("Name", index), typed_name);
  EXPECT_EQ(stored("Meaning", index), gbk(c.meaning));
  EXPECT_EQ(item_text(index), typed_name);
  // A save changes only the name and meaning; the occurrence count of a saved record stays 0.
  EXPECT_EQ(vocab_access({.key = "Occurrences", .index = index, .as_json = true}), "0");
}

// A name with more than letters gets the same report as any other: a phrase
// is answered by its letters.
const SaveCase kSaveCases[] = {
    {"MeaningOnly", 0, nullptr, "拒绝", "单词：由decline改为decline\r\n意思：由衰退改为拒绝"},
    {"NewRecord", kNew, "apple", "苹果", "单词：由改为apple\r\n意思：由改为苹果"},
    {"NothingSelected", -1, "apple", "苹果", "单词：由改为\r\n意思：由改为"},
    {"NameWithSpaces", 29, "pay attention to", "注意;重视",
     "单词：由payattentionto改为pay attention to\r\n意思：由注意;重视改为注意;重视"},
    {"NameWithFullWidthLetters", 19, "ｎｉｃｅ", "好", "单词：由nice改为ｎｉｃｅ\r\n意思：由好改为好"},
    {"NewRecordLeftEmpty", kNew, "", "", "单词：由改为\r\n意思：由改为"},
};
// The labels become instance names.
INSTANTIATE_TEST_SUITE_P(WordList, SaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Closing: the question, and what each answer does.
enum class How { Escape, CloseButton };
struct CloseCase {
  const char* label;
  // Escape on the window, or close().
  How how;
  // The answer given to the YesNoCancel question; None stands for a box that failed.
  Answer answer;
  // Whether the window is hidden afterwards.
  bool closes;
  // Whether the file afterwards contains 拒绝.
  bool saves;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.label; }

class CloseTest : public WordListWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, AsksWhetherToSaveAndDoesWhatTheAnswerSays) {
  const CloseCase& c = GetParam();
  // The save puts 拒绝 in memory only and shows the first box, so the closing question is box 1 and
  // the file lacks 拒绝 until a Yes.
  click_item(0);
  type(meaning_box(), "拒绝");
  click("按钮_保存");
  const Text file_before = file_bytes();
  fake_.on_box = [&](const BoxRecord& box, CancelToken*) {
    // c refers to the parameter, which lives for the whole test. Any other box is answered Ok.
    return box.buttons == Buttons::YesNoCancel ? c.answer : Answer::Ok;
  };

  if (c.how == How::Escape) {
    QTest::keyClick(window_.get(), Qt::Key_Escape);
  } else {
    window_->close();
  }

  const auto boxes = fake_.box_log();
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, gbk("是否保存到本地，取消返回"));
  EXPECT_EQ(boxes[1].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(boxes[1].title, gbk("做出你的选择"));
  if (c.answer == Answer::None) {
    // A failed question adds an Ok error box as box 2, and the window stays open.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, gbk("发生了未知错误）"));
    EXPECT_EQ(boxes[2].buttons, Buttons::Ok);
    EXPECT_EQ(boxes[2].title, gbk("信息："));
  } else {
    EXPECT_EQ(boxes.size(), 2u);
  }
  EXPECT_EQ(window_->isVisible(), !c.closes);
  if (c.saves) {
    EXPECT_NE(file_bytes().find(gbk("拒绝")), Text::npos);
  } else {
    EXPECT_EQ(file_bytes(), file_before);
  }
}

// Cancel keeps the window open without writing, and so does a failed box. Yes closes and writes
// the file; No closes without writing.
const CloseCase kCloseCases[] = {
    {"CancelByEscape", How::Escape, Answer::Cancel, false, false},
    {"CancelByCloseButton", How::CloseButton, Answer::Cancel, false, false},
    {"BoxFailed", How::CloseButton, Answer::None, false, false},
    {"Yes", How::CloseButton, Answer::Yes, true, true},
    {"NoByEscape", How::Escape, Answer::No, true, false},
};
INSTANTIATE_TEST_SUITE_P(WordList, CloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WordListWindowTest, AfterNoTheEditsReachTheFileAtTheNextSave) {
  click_item(0);
  type(meaning_box(), "拒绝");
  click("按钮_保存");
  fake_.on_box = [](const BoxRecord& box, CancelToken*) {
    return box.buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
  };
  window_->close();
  ASSERT_FALSE(window_->isVisible());
  ASSERT_EQ(file_bytes().find(gbk("拒绝")), Text::npos);

  // After No, the edit stays in memory and is written by the next save of the file.
  vocab_access({.save_file = true});  // what the main window does when the program ends
  EXPECT_NE(file_bytes().find(gbk("拒绝")), Text::npos);
}

TEST_F(WordListWindowTest, CancelThenYesClosesAfterAll) {
  Answer next = Answer::Cancel;
  fake_.on_box = [&](const BoxRecord&, CancelToken*) { return next; };
  window_->close();
  // Cancel refuses the close, so the next Escape asks again. Only two boxes appear in all, so
  // closing with Yes shows no save report.
  EXPECT_TRUE(window_->isVisible());
  next = Answer::Yes;
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(fake_.box_log().size(), 2u);
}

TEST_F(WordListWindowTest, AMeaningLongerThanItsBoxShowsWholeAndAsTypedInTheBoxsToolTip) {
  const char* meanings[] = {
      "vt. 放弃；遗弃；抛弃；使屈从（于感情等）；沉溺于；n. 放任；狂热；无拘无束",
      "<b>粗体</b> 的意思",
      "a &amp; b <口>",
  };
  for (const char* meaning : meanings) {
    SCOPED_TRACE(meaning);
    // Changes record 5 in memory without going through the window.
    words().set_meaning(5, gbk(meaning));
    // Selecting the same item again would not refresh the boxes, so another item is selected
    // first.
    click_item(4);  // another word first: selecting the same item again changes nothing
    click_item(5);
    ASSERT_EQ(meaning_box()->text(), QString::fromUtf8(meaning));
    QTextDocument tip;
    // The tool tip is read as HTML. Its plain text must equal the meaning exactly, so tags and
    // entities in the meaning are escaped, not rendered; the accessible description holds the raw
    // text.
    tip.setHtml(meaning_box()->toolTip());
    EXPECT_EQ(tip.toPlainText(), QString::fromUtf8(meaning));
    EXPECT_EQ(meaning_box()->accessibleDescription(), QString::fromUtf8(meaning));
  }
  // The tool tip follows what is typed.
  type(meaning_box(), "新的意思");
  EXPECT_EQ(meaning_box()->accessibleDescription(), QStringLiteral("新的意思"));
}

}  // namespace
}  // namespace vd::testing

namespace vd::testing {
namespace {

// A corrected spelling takes the word's reviews and memory along.
TEST_F(WordListWindowTest, ACorrectedNameKeepsItsHistory) {
  // The history is opened in the temporary directory and must be recording. A finished review of
  // decline is recorded, with time and drawn set to one fixed value.
  ASSERT_EQ(history().open(dir_.path().toStdString() + "/" + kHistoryFileName), HistoryStatus::kRecording);
  FinishedWord w;
  w.time = w.drawn = 1797156000;
  w.word = "decline";
  w.first_answer = "decline";
  ASSERT_TRUE(history().record(w));
  click_item(0);
  type(name_box(), "declines");
  // Saving record 0 under a new name moves the history card. After a flush, decline has no card
  // and declines has one with 1 repetition.
  click("按钮_保存");
  ASSERT_TRUE(history().flush());
  EXPECT_FALSE(history().card("decline"));
  ASSERT_TRUE(history().card("declines"));
  EXPECT_EQ(history().card("declines")->reps, 1);
  // Closes the history so it does not carry over into the next test.
  history().close();
}

}  // namespace
}  // namespace vd::testing
