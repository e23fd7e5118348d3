// The import's preview window, built from a plan made by hand: what each tab
// lists, in which order, and what its buttons answer.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "history/history.h"
#include "support/temp_dir.h"
#include "wordlist/import_preview.h"

namespace vd {
namespace {

using wordbook::ImportPlan;
using wordbook::SkipReason;

wordbook::SkippedLine skipped_line(const char* file, int line, bool item, SkipReason reason, const char* detail) {
  wordbook::SkippedLine s;
  s.file = file;
  s.line = line;
  s.item = item;
  s.reason = reason;
  s.detail = detail;
  return s;
}

std::shared_ptr<const ImportPlan> sample_plan(std::size_t skipped_lines, bool with_differing = true) {
  auto plan = std::make_shared<ImportPlan>();
  plan->ok = true;
  plan->new_words = {{"orchard", "果园", "cet4.csv", 2}, {"ice cream", "冰淇淋", "cet4.csv", 5}};
  plan->unchanged = {{31, "into", "到...里", "到...里"}};
  plan->filled = {{7, "March", "", "三月"}};
  if (with_differing) plan->differing = {{0, "decline", "衰退", "下降"}};
  plan->phrases = {"ice cream"};
  for (std::size_t i = 0; i < skipped_lines; ++i) {
    plan->skipped.push_back(
        skipped_line("cet4.csv", static_cast<int>(10 + i), false, SkipReason::kDuplicate, "orchard"));
  }
  if (skipped_lines > 0) plan->skipped[1] = skipped_line("book.json", 4, true, SkipReason::kNoLetter, "123");
  plan->vocabulary_size = 34;
  return plan;
}

class ImportPreviewTest : public ::testing::Test {
 protected:
  void open(std::shared_ptr<const ImportPlan> plan) {
    preview_ = std::make_unique<ImportPreview>(std::move(plan));
    preview_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview_.get()));
  }
  template <class W = QWidget>
  W* control(const char* name) {
    W* w = preview_->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QAbstractItemModel* table(const char* name) { return control<QTableView>(name)->model(); }
  static std::string cell(QAbstractItemModel* m, int row, int column) {
    return m->data(m->index(row, column)).toString().toStdString();
  }
  std::string tab(int i) { return control<QTabWidget>("分页_内容")->tabText(i).toStdString(); }

  std::unique_ptr<ImportPreview> preview_;
};

TEST_F(ImportPreviewTest, ListsEveryPartOfThePlanWithItsCount) {
  open(sample_plan(25));
  EXPECT_EQ(preview_->windowTitle(), QStringLiteral("导入预览"));
  EXPECT_EQ(tab(0), "新单词（2）");
  EXPECT_EQ(tab(1), "已有的单词（3）");
  EXPECT_EQ(tab(2), "释义不同（1）");
  EXPECT_EQ(tab(3), "词组（1）");
  EXPECT_EQ(tab(4), "跳过的行（25）");

  QAbstractItemModel* fresh = table("表格_新单词");
  ASSERT_EQ(fresh->rowCount(), 2);
  EXPECT_EQ(cell(fresh, 0, 0), "orchard");
  EXPECT_EQ(cell(fresh, 0, 1), "果园");
  EXPECT_EQ(cell(fresh, 1, 0), "ice cream");
  EXPECT_EQ(cell(fresh, 1, 2), "cet4.csv");
  EXPECT_EQ(cell(fresh, 1, 3), "第5行");

  // Already there: in the vocabulary's order, each with what becomes of it.
  QAbstractItemModel* known = table("表格_已有单词");
  ASSERT_EQ(known->rowCount(), 3);
  const char* expected[][4] = {{"decline", "衰退", "下降", "释义不同"},
                               {"March", "", "三月", "补上释义"},
                               {"into", "到...里", "到...里", "不变"}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) EXPECT_EQ(cell(known, row, column), expected[row][column]) << row;
  }

  QAbstractItemModel* differing = table("表格_释义不同");
  ASSERT_EQ(differing->rowCount(), 1);
  EXPECT_EQ(cell(differing, 0, 1), "衰退");
  EXPECT_EQ(cell(differing, 0, 2), "下降");
  EXPECT_EQ(cell(table("表格_短语"), 0, 0), "ice cream");

  // The first 20 skipped lines, with where they are and why; the rest counted.
  QAbstractItemModel* skipped = table("表格_跳过的行");
  ASSERT_EQ(skipped->rowCount(), 20);
  EXPECT_EQ(cell(skipped, 0, 0), "cet4.csv");
  EXPECT_EQ(cell(skipped, 0, 1), "第10行");
  EXPECT_EQ(cell(skipped, 0, 2), wordbook::reason_text(SkipReason::kDuplicate, wordbook::Language::kChinese));
  EXPECT_EQ(cell(skipped, 0, 3), "orchard");
  EXPECT_EQ(cell(skipped, 1, 0), "book.json");
  EXPECT_EQ(cell(skipped, 1, 1), "第4项");
  EXPECT_EQ(cell(skipped, 19, 1), "第29行");
  EXPECT_EQ(control<QLabel>("标签_未列出")->text(), QStringLiteral("另有5行没有列出。"));

  EXPECT_EQ(control<QPlainTextEdit>("编辑框_摘要")->toPlainText().toStdString(),
            wordbook::plan_summary(preview_->plan(), wordbook::Language::kChinese));
}

// A learner reads the plan without scrolling or widening anything: the
// summary shows all its lines, and every table's columns are as wide as what
// they hold (the line column no wider than the rest of the room leaves it),
// however long the file names, meanings and summary lines.
TEST_F(ImportPreviewTest, TheSummaryAndEveryColumnReadWithoutScrollingOrWidening) {
  const std::string long_meaning = "n. 果园；果树林；（尤指）苹果园，一片种满了各种果树的园子";
  const std::string long_file = "大学英语四级词汇表（完整版，含音标和例句）.csv";
  struct Case {
    const char* what;
    int files;
    bool long_texts;
  };
  for (const Case& c : {Case{"one short file", 1, false}, Case{"three files, long texts", 3, true}}) {
    SCOPED_TRACE(c.what);
    auto plan = std::const_pointer_cast<ImportPlan>(sample_plan(3));
    for (int i = 0; i < c.files; ++i) {
      wordbook::FileRead file;
      file.path = (c.long_texts ? long_file : std::string("cet4.csv")) + std::to_string(i);
      file.entries = {{"orchard", c.long_texts ? long_meaning : "果园"}};
      plan->files.push_back(file);
    }
    if (c.long_texts) plan->new_words[0] = {"orchard", long_meaning, long_file, 123456};
    open(plan);

    // Every line of the summary is in view, whole.
    auto* summary = control<QPlainTextEdit>("编辑框_摘要");
    const QStringList lines = summary->toPlainText().split(QLatin1Char('\n'));
    const QFontMetrics summary_metrics(summary->font());
    int longest = 0;
    for (const QString& line : lines) longest = std::max(longest, summary_metrics.horizontalAdvance(line));
    const double margins = 2 * summary->document()->documentMargin();
    EXPECT_GE(summary->viewport()->height(), lines.size() * summary_metrics.lineSpacing() + margins);
    EXPECT_GE(summary->viewport()->width(), longest + margins);
    EXPECT_FALSE(summary->verticalScrollBar()->isVisible());
    EXPECT_FALSE(summary->horizontalScrollBar()->isVisible());

    auto* tabs = control<QTabWidget>("分页_内容");
    for (int t = 0; t < tabs->count(); ++t) {
      tabs->setCurrentIndex(t);
      QApplication::processEvents();
      for (QTableView* view : tabs->widget(t)->findChildren<QTableView*>()) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(view->font());
        QAbstractItemModel* m = view->model();
        for (int column = 0; column < m->columnCount(); ++column) {
          int widest = metrics.horizontalAdvance(m->headerData(column, Qt::Horizontal).toString());
          for (int row = 0; row < m->rowCount(); ++row) {
            widest = std::max(widest, metrics.horizontalAdvance(m->index(row, column).data().toString()));
          }
          EXPECT_GE(view->columnWidth(column), widest) << "column " << column;
        }
      }
    }
    // The room left over goes to the meanings, not to the line column.
    auto* fresh = control<QTableView>("表格_新单词");
    const QFontMetrics metrics(fresh->font());
    EXPECT_LE(fresh->columnWidth(3), metrics.horizontalAdvance(QStringLiteral("第123456行")) + 24);
    EXPECT_GT(fresh->columnWidth(1), fresh->columnWidth(3));
  }
}

TEST_F(ImportPreviewTest, FewSkippedLinesAreAllListed) {
  open(sample_plan(3));
  EXPECT_EQ(table("表格_跳过的行")->rowCount(), 3);
  EXPECT_EQ(preview_->findChild<QLabel*>(QStringLiteral("标签_未列出")), nullptr);
}

TEST_F(ImportPreviewTest, ReplacingIsOfferedOnlyWhenMeaningsDiffer) {
  open(sample_plan(0));
  auto* replace = control<QCheckBox>("选择框_替换释义");
  EXPECT_EQ(replace->text(), QStringLiteral("替换不同的释义（1个）"));
  EXPECT_TRUE(replace->isEnabled());
  EXPECT_FALSE(replace->isChecked());
  EXPECT_FALSE(preview_->replace_differing());
  QTest::mouseClick(replace, Qt::LeftButton, {}, QPoint(8, replace->height() / 2));  // on its box
  EXPECT_TRUE(preview_->replace_differing());

  open(sample_plan(0, /*with_differing=*/false));
  replace = control<QCheckBox>("选择框_替换释义");
  EXPECT_FALSE(replace->isEnabled());
  replace->setChecked(true);
  EXPECT_FALSE(preview_->replace_differing());
}

// How the preview is answered.
struct AnswerCase {
  const char* label;
  int key;             // a key pressed in the window; 0: a button clicked
  const char* button;  // the button clicked
  int result;          // what the window answers
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class PreviewAnswerTest : public ImportPreviewTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PreviewAnswerTest, ButtonsAndKeysAnswerIt) {
  const AnswerCase& c = GetParam();
  open(sample_plan(0));
  EXPECT_EQ(control<QPushButton>("按钮_导入")->text(), QStringLiteral("导入"));
  EXPECT_EQ(control<QPushButton>("按钮_取消")->text(), QStringLiteral("取消"));
  int result = -1;
  QObject::connect(preview_.get(), &QDialog::finished, [&result](int r) { result = r; });
  if (c.key) {
    QTest::keyClick(preview_.get(), static_cast<Qt::Key>(c.key));
  } else {
    QTest::mouseClick(control<QPushButton>(c.button), Qt::LeftButton);
  }
  EXPECT_EQ(result, c.result);
  EXPECT_FALSE(preview_->isVisible());
}

const AnswerCase kAnswerCases[] = {
    {"ImportButton", 0, "按钮_导入", QDialog::Accepted},
    {"CancelButton", 0, "按钮_取消", QDialog::Rejected},
    {"EnterImports", Qt::Key_Return, nullptr, QDialog::Accepted},
    {"EscapeCancels", Qt::Key_Escape, nullptr, QDialog::Rejected},
};
INSTANTIATE_TEST_SUITE_P(Preview, PreviewAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ImportPreviewTest, APlanWithRefusedFilesCannotBeApplied) {
  auto plan = std::make_shared<ImportPlan>(*sample_plan(0));
  plan->ok = false;
  open(plan);
  EXPECT_FALSE(control<QPushButton>("按钮_导入")->isEnabled());
}

TEST_F(ImportPreviewTest, ACellsToolTipShowsItsTextWholeAndAsTyped) {
  auto plan = std::make_shared<ImportPlan>(*sample_plan(0));
  const char* meanings[] = {
      "vt. 放弃；遗弃；抛弃；使屈从（于感情等）；沉溺于；n. 放任；狂热；无拘无束",
      "<h1 style=\"font-size:60px\">巨大</h1>",
      "<img src=\"/usr/share/pixmaps/debian-logo.png\">",
      "a &amp; b",
  };
  plan->new_words.clear();
  for (const char* m : meanings) plan->new_words.push_back({"orchard", m, "cet4.csv", 2});
  open(plan);
  QAbstractItemModel* words = table("表格_新单词");
  for (int row = 0; row < words->rowCount(); ++row) {
    SCOPED_TRACE(meanings[row]);
    EXPECT_EQ(cell(words, row, 1), meanings[row]);
    QTextDocument tip;
    tip.setHtml(words->data(words->index(row, 1), Qt::ToolTipRole).toString());
    EXPECT_EQ(tip.toPlainText(), QString::fromUtf8(meanings[row]));
  }
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// A whole book (100 new words or more) comes with the offer to turn the
// study plan on, while it is off; the offer is never ticked for the learner.
TEST_F(ImportPreviewTest, ABookOfAHundredWordsOffersThePlan) {
  testing::TempDir dir;
  ASSERT_EQ(history().open(dir.path() + "/" + kHistoryFileName), HistoryStatus::kRecording);
  auto book = [](std::size_t words) {
    auto plan = std::make_shared<ImportPlan>();
    plan->ok = true;
    for (std::size_t i = 0; i < words; ++i) plan->new_words.push_back({"w" + std::to_string(i), "义", "book.csv", 1});
    return plan;
  };
  open(book(99));
  EXPECT_EQ(preview_->findChild<QCheckBox*>(QStringLiteral(u"选择框_学习计划")), nullptr);
  EXPECT_FALSE(preview_->turn_plan_on());

  open(book(100));
  auto* offer = control<QCheckBox>("选择框_学习计划");
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->text(), QStringLiteral(u"开启学习计划（按记忆规律每天复习，每天 20 个新词）"));
  EXPECT_FALSE(preview_->turn_plan_on());
  offer->setChecked(true);
  EXPECT_TRUE(preview_->turn_plan_on());

  history().set_settings({.on = true});
  open(book(500));
  EXPECT_EQ(preview_->findChild<QCheckBox*>(QStringLiteral(u"选择框_学习计划")), nullptr);
  history().close();
}

}  // namespace
}  // namespace vd
