// Word lists in and out through the word-list window, on the built-in
// vocabulary: the context menu, the file dialogs, the preview's answers, the
// import applied (or not) to the store and its file, drops, refused files
// and the export. FakeUi answers the boxes.
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <memory>

#include "platform/qtext.h"
#include "store/word_store.h"
#include "wordbook/wordbook.h"
#include "wordlist/import_preview.h"
#include "wordlist/word_books.h"
#include "wordlist/wordlist_window.h"
#include "wordlist_fixture.h"

namespace vd::testing {
namespace {

// Two new words (one a phrase), a known word whose meaning differs, a
// duplicate and a name without a letter.
constexpr const char* kWordList =
    "word,meaning\n"
    "orchard,果园\n"
    "decline,下降\n"
    "ice cream,冰淇淋\n"
    "orchard,果园园\n"
    "12345,数字\n";

// Extends the word-list window fixture with helpers for the import tests: writing files into the
// temporary directory, waiting for the preview or for the import to end, and delivering drags and
// drops.
class WordBooksTest : public WordListWindowFixture {
 protected:
  void TearDown() override {
    // A preview left open keeps its import running, as OneImportAtATime shows, so without this
    // reject wait_idle would time out and the base TearDown would find a thread still running.
    if (ImportPreview* p = open_preview()) p->reject();
    EXPECT_TRUE(wait_idle());
    WordListWindowFixture::TearDown();
  }

  // Writes exactly the given bytes into the temporary directory and returns the full path, which
  // start_import and the dialogs accept. A failed open is recorded as a test failure, but the path
  // is still returned.
  std::string write(const char* name, const QByteArray& bytes) {
    const QString path = dir_.filePath(QString::fromUtf8(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path.toStdString();
  }
  // The pump_until result is ignored, so on a timeout this returns whatever open_preview gives,
  // possibly nullptr; callers check the result with ASSERT_NE.
  static ImportPreview* wait_preview() {
    pump_until([] { return open_preview() && open_preview()->isVisible(); });
    return open_preview();
  }
  static bool wait_idle() {
    // Both conditions are checked: the import's own running flag and the shared thread counter.
    return pump_until([] { return !import_running() && running_threads() == 0; });
  }
  Text caption() { return from_qstring(window_->windowTitle()); }
  // Sends a drag and its drop; whether the drop was taken.
  static bool drop(QWidget* target, const QMimeData& mime) {
    // Both events are built at the target's centre with CopyAction and the left button. The
    // drag-enter goes first, in the order a real drag delivers them, so a widget that accepts in
    // dragEnterEvent sees the usual sequence; the result is the drop event's accepted flag after
    // delivery.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
  }
  static QMimeData* files(const std::vector<std::string>& paths) {
    // The caller owns the returned object; DropTest wraps it in a unique_ptr. Each path becomes
    // one local-file URL.
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    mime->setUrls(urls);
    return mime;
  }
};

TEST_F(WordBooksTest, TheListsContextMenuOffersImportAndExport) {
  auto* menu = control<QMenu>("菜单_单词列表");
  ASSERT_NE(menu, nullptr);
  // The context menu has three actions, in this order: import, export and progress. Other tests
  // trigger them by index 0 and 1.
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("导入单词表…"));
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("导出单词表…"));
  EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("学习进度…"));

  QWidget* viewport = list()->viewport();
  const QPoint at(20, 30);
  // The event goes to the viewport rather than the QListView, because the viewport is the widget
  // that takes a scroll area's mouse events; the menu must appear at the click's global position.
  QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &right_click);
  ASSERT_TRUE(pump_until([menu] { return menu->isVisible(); }));
  EXPECT_EQ(menu->pos(), viewport->mapToGlobal(at));
  menu->hide();
  // The menu adds nothing to the window's own work.
  EXPECT_TRUE(fake_.box_log().empty());
  EXPECT_EQ(rows(), 34);
}

// The import chosen in the file dialog, and what each answer to the preview does.
struct ApplyCase {
  const char* label;
  // Whether 按钮_导入 is pressed rather than 按钮_取消.
  bool apply;
  // Whether 选择框_替换释义 is clicked before the button.
  bool replace;
  const char* decline_meaning;  // afterwards
};
// Lets gtest print the case's label in failure messages.
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.label; }

class ImportTest : public WordBooksTest, public ::testing::WithParamInterface<ApplyCase> {};

// Trace of kWordList through the plan: orchard and ice cream are new, decline is known with a
// different meaning, and the second orchard and 12345 are skipped. That gives 2, 1 and 2. An
// applied import makes 34 + 2 = 36 records.
TEST_P(ImportTest, ThePreviewDecidesWhatChanges) {
  const ApplyCase& c = GetParam();
  const std::string path = write("cet4.csv", kWordList);
  const Text doc_before = document();
  const Text file_before = file_bytes();

  // The test goes on after trigger() returns while the dialog is still open, so the dialog must be
  // shown without a nested event loop; if it blocked, this test would hang.
  control<QMenu>("菜单_单词列表")->actions()[0]->trigger();
  auto* dialog = control<QFileDialog>("文件框_导入");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导入单词表"));
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(dialog->nameFilters().back(), QStringLiteral("所有文件 (*)"));
  dialog->selectFile(QString::fromStdString(path));
  QMetaObject::invokeMethod(dialog, "accept");  // as its Open or Save button does

  ImportPreview* preview = wait_preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->parentWidget(), window_.get());
  const wordbook::ImportPlan& plan = preview->plan();
  ASSERT_EQ(plan.new_words.size(), 2u);
  EXPECT_EQ(plan.new_words[0].name, "orchard");
  EXPECT_EQ(plan.new_words[1].name, "ice cream");
  ASSERT_EQ(plan.differing.size(), 1u);
  EXPECT_EQ(plan.differing[0].name, "decline");
  EXPECT_EQ(plan.skipped.size(), 2u);
  EXPECT_FALSE(fake_.topmost_on);  // off while the preview is open

  if (c.replace) {
    auto* replace = preview->findChild<QWidget*>(QStringLiteral(u"选择框_替换释义"));
    // Clicks 8 pixels in from the box's left edge, at half its height, instead of its centre.
    QTest::mouseClick(replace, Qt::LeftButton, {}, QPoint(8, replace->height() / 2));
  }
  QTest::mouseClick(preview->findChild<QPushButton*>(QString::fromUtf8(c.apply ? "按钮_导入" : "按钮_取消")),
                    Qt::LeftButton);
  ASSERT_TRUE(wait_idle());
  // One more pass delivers events posted as the import ended, before the topmost flag is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(fake_.topmost_on);

  if (!c.apply) {
    EXPECT_EQ(document(), doc_before);
    EXPECT_EQ(file_bytes(), file_before);
    EXPECT_TRUE(fake_.box_log().empty());
    EXPECT_EQ(rows(), 34);
    return;
  }
  // The new words are appended in file order at records 34 and 35 with an empty third field.
  // Record 0 (decline) keeps 衰退 unless replace was ticked, in which case it takes the list's 下降.
  EXPECT_EQ(words().size(), 36);
  EXPECT_EQ(words().word(34), (Word{"orchard", gbk("果园"), {}}));
  EXPECT_EQ(words().word(35), (Word{"ice cream", gbk("冰淇淋"), {}}));
  EXPECT_EQ(words().meaning(0), gbk(c.decline_meaning));
  // Saved: the file holds what the vocabulary in memory holds.
  EXPECT_EQ(file_bytes(), document());
  const auto boxes = fake_.box_log();
  // An applied import shows exactly one Ok report; only its being non-empty is checked.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].buttons, Buttons::Ok);
  EXPECT_FALSE(boxes[0].text.empty());
  // The open word list follows: item k is still record k.
  EXPECT_EQ(caption(), gbk("共36个单词"));
  ASSERT_EQ(rows(), 36);
  EXPECT_EQ(from_qstring(row_text(34)), "orchard");
  EXPECT_EQ(from_qstring(row_text(35)), "ice cream");
}

// One case for each outcome: cancelling leaves 衰退, applying keeps 衰退 unless meanings are replaced,
// and replacing gives 下降.
const ApplyCase kApplyCases[] = {
    {"Cancelled", false, false, "衰退"},
    {"AppliedKeepingMeanings", true, false, "衰退"},
    {"AppliedReplacingMeanings", true, true, "下降"},
};
// The label becomes the instance name, so labels must be unique and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(WordBooks, ImportTest, ::testing::ValuesIn(kApplyCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WordBooksTest, ARefusedFileIsNamedAndNothingChanges) {
  const std::string good = write("good.csv", kWordList);
  // The explicit length 16 keeps the embedded zero bytes, which the const char* constructor would
  // stop at.
  const std::string bad = write("photo.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const Text doc_before = document();
  const Text file_before = file_bytes();

  // Two files in one import, one of them refused. The whole import is dropped: no preview for the
  // good file, one box that names only the refused file, and the document and file unchanged.
  ASSERT_TRUE(start_import({good, bad}, window_.get()));
  ASSERT_TRUE(wait_idle());

  EXPECT_EQ(open_preview(), nullptr);
  const auto boxes = fake_.box_log();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tests whether the text starts with the message.
  EXPECT_EQ(boxes[0].text.rfind(gbk("没有导入任何单词，词库没有改变："), 0), 0u);
  EXPECT_NE(boxes[0].text.find("photo.csv"), Text::npos);
  EXPECT_EQ(boxes[0].text.find("good.csv"), Text::npos);
  EXPECT_EQ(document(), doc_before);
  EXPECT_EQ(file_bytes(), file_before);
}

TEST_F(WordBooksTest, OneImportAtATime) {
  const std::string path = write("cet4.csv", kWordList);
  ASSERT_TRUE(start_import({path}, window_.get()));
  // A second start is refused while the first import reads its files, and again while its preview
  // waits for an answer. A new import can start only after a reject and an idle wait; TearDown
  // rejects that last preview.
  EXPECT_FALSE(start_import({path}, window_.get()));
  ImportPreview* preview = wait_preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(start_import({path}, window_.get()));
  preview->reject();
  ASSERT_TRUE(wait_idle());
  EXPECT_TRUE(start_import({path}, window_.get()));
  ASSERT_NE(wait_preview(), nullptr);
}

TEST_F(WordBooksTest, AnImportFromElsewhereWhileTheFileDialogIsOpenOpensOverTheWordList) {
  const std::string path = write("cet4.csv", kWordList);
  control<QMenu>("菜单_单词列表")->actions()[0]->trigger();
  auto* dialog = control<QFileDialog>("文件框_导入");
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(QApplication::activeModalWidget(), dialog);

  // The import dialog is modal here. An import with no window given still gets the open word list
  // as its preview's parent, and the preview outlives the dialog's rejection.
  ASSERT_TRUE(start_import({path}));  // as a command line's hand-over does: no window given
  ImportPreview* preview = wait_preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->parentWidget(), window_.get());
  dialog->reject();  // the dialog goes; the preview stays
  QCoreApplication::processEvents();
  EXPECT_EQ(open_preview(), preview);
}

// Files dropped on any part of the window start the import; text does not.
struct DropCase {
  const char* label;
  const char* target;  // a control, or nullptr for the window itself
  // Whether the mime data carries file URLs; false means it carries only the text "orchard".
  bool files;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.label; }

class DropTest : public WordBooksTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, DroppedFilesArePreviewed) {
  const DropCase& c = GetParam();
  const std::string path = write("cet4.csv", kWordList);
  QWidget* target = window_.get();
  if (c.target) target = window_->findChild<QWidget*>(QString::fromUtf8(c.target));
  ASSERT_NE(target, nullptr);
  // A QListView takes drops through its viewport, so the event is sent there.
  if (auto* list_box = qobject_cast<QListView*>(target)) target = list_box->viewport();

  std::unique_ptr<QMimeData> mime(files({path}));
  if (!c.files) {
    // Replacing the pointer frees the file mime data built above.
    mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("orchard"));
  }
  const bool taken = drop(target, *mime);

  if (!c.files) {
    // For text, no import may start; whether the drop was taken is not checked.
    EXPECT_FALSE(import_running());
    EXPECT_TRUE(wait_idle());
    EXPECT_EQ(open_preview(), nullptr);
    return;
  }
  EXPECT_TRUE(taken);
  ImportPreview* preview = wait_preview();
  ASSERT_NE(preview, nullptr);
  // A drop yields the same plan as the dialog does for this list: two new words.
  EXPECT_EQ(preview->plan().new_words.size(), 2u);
  if (auto* edit = qobject_cast<QLineEdit*>(target)) {
    EXPECT_TRUE(edit->text().isEmpty());  // no path typed in
  }
}

const DropCase kDropCases[] = {
    {"OnTheList", "列表框_单词列表", true},
    {"OnAnEditBox", "编辑框_单词", true},
    {"OnTheWindow", nullptr, true},
    {"TextOnAnEditBox", "编辑框_意思", false},
};
INSTANTIATE_TEST_SUITE_P(WordBooks, DropTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The export: the format by the extension, the result told.
struct ExportCase {
  // A file name in the temporary directory; its extension picks the format.
  const char* file;
  // Whether a file is produced. When false, the only result is the unknown-extension box, and no
  // file appears.
  bool written;
  const char* starts;  // the file's first bytes
};
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.file; }

class ExportTest : public WordBooksTest, public ::testing::WithParamInterface<ExportCase> {};

// Each export shows exactly one box. A written file must start with the case's bytes, and its
// report must contain the word count, 34.
TEST_P(ExportTest, TheExtensionChoosesTheFormat) {
  const ExportCase& c = GetParam();
  const std::string path = dir_.filePath(QString::fromUtf8(c.file)).toStdString();
  export_to(path);
  ASSERT_TRUE(wait_idle());
  const auto boxes = fake_.box_log();
  ASSERT_EQ(boxes.size(), 1u);
  QFile f(QString::fromStdString(path));
  if (!c.written) {
    EXPECT_EQ(boxes[0].text, texts().unknown_export_extension);
    EXPECT_FALSE(f.exists());
    return;
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith(c.starts));
  EXPECT_NE(boxes[0].text.find("34"), Text::npos) << boxes[0].text;  // the number of words
}

const ExportCase kExportCases[] = {
    {"words.csv", true, "\xEF\xBB\xBFword,meaning"},
    {"words.txt", true, "#separator:tab"},
    {"words.json", true, "["},
    {"words.xlsx", false, ""},
};
// Instance names are the extensions (csv, txt, json, xlsx), so each case needs a distinct suffix.
INSTANTIATE_TEST_SUITE_P(WordBooks, ExportTest, ::testing::ValuesIn(kExportCases),
                         [](const auto& info) { return QFileInfo(info.param.file).suffix().toStdString(); });

TEST_F(WordBooksTest, TheSaveDialogTakesTheChosenFiltersExtension) {
  control<QMenu>("菜单_单词列表")->actions()[1]->trigger();
  auto* dialog = control<QFileDialog>("文件框_导出");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导出单词表"));
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  ASSERT_EQ(dialog->nameFilters().size(), 4);
  dialog->selectNameFilter(dialog->nameFilters()[1]);  // TSV
  // selectNameFilter does not emit filterSelected, which Qt sends only when the user chooses a
  // filter, so the test emits it as the dialog's filter box would.
  emit dialog->filterSelected(dialog->nameFilters()[1]);
  dialog->selectFile(dir_.filePath(QStringLiteral("mine")));
  QMetaObject::invokeMethod(dialog, "accept");  // as its Open or Save button does
  ASSERT_TRUE(wait_idle());
  // The name typed as "mine" is saved as mine.tsv: the chosen filter's extension is added to a
  // name that has none. The file must hold tab-separated records, and one report box must be
  // shown.
  QFile f(dir_.filePath(QStringLiteral("mine.tsv")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("decline\t"));
  EXPECT_EQ(fake_.box_log().size(), 1u);
}

}  // namespace
}  // namespace vd::testing
