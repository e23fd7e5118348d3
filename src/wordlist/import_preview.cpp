#include "wordlist/import_preview.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "history/history.h"
#include "platform/font.h"
#include "platform/plain_text.h"
#include "platform/qtext.h"
#include "text/texts.h"

namespace vd {
namespace {

using wordbook::ImportPlan;
using wordbook::KnownWord;
using wordbook::Language;

QString utf8(const std::string& s) { return QString::fromStdString(s); }
QString text(const Text& t) { return to_qstring(t); }
QString counted(const Text& t, std::size_t n) { return text(t).arg(n); }

// How many rows of a table are measured for its columns' widths.
constexpr int kMeasuredRows = 200;
// The preview's size when nothing in it asks for more.
constexpr int kWidth = 640, kHeight = 480;
// The summary's height that kHeight was made for, and the frame a tab page
// has around it.
constexpr int kSummaryHeightBefore = 160;
constexpr int kTabFrame = 4;

// Rows that are made when they are looked at: a list of 20,000 new words
// costs nothing until it scrolls into view.
class RowsModel : public QAbstractTableModel {
 public:
  using Cell = std::function<QString(int row, int column)>;
  RowsModel(QStringList headers, int rows, Cell cell)
      : headers_(std::move(headers)), rows_(rows), cell_(std::move(cell)) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return cell_(index.row(), index.column());
    // A cell too narrow for its text shows it whole in its tool tip, as typed.
    if (role == Qt::ToolTipRole) return plain_tooltip(cell_(index.row(), index.column()));
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < headers_.size() ? headers_[section] : QVariant();
    return section + 1;
  }

 private:
  QStringList headers_;
  int rows_;
  Cell cell_;
};

// The property naming the column that takes the room the others leave.
constexpr const char* kRoomyColumn = "roomy_column";

// `roomy` names the column (of meanings, usually) that takes the room the
// others leave beside their contents.
QTableView* table(const char16_t* name, QStringList headers, std::size_t rows, int roomy, RowsModel::Cell cell) {
  auto* view = new QTableView;
  view->setProperty(kRoomyColumn, roomy);
  view->setObjectName(QString::fromUtf16(name));
  auto* model = new RowsModel(std::move(headers), static_cast<int>(rows), std::move(cell));
  model->setParent(view);
  view->setModel(model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setWordWrap(false);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Each column as wide as its header and the cells of its first rows (the
  // rows of a long list are made only when looked at; see fit_columns).
  view->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
  return view;
}

// Sizes each column of the table to its contents; what the window leaves
// beyond them goes to the table's roomy column, not to the last. Gives the
// width the table needs to show each column whole, without a horizontal
// scroll bar: its columns, its vertical header, its frame and a vertical
// scroll bar's room.
int fit_columns(QTableView* view) {
  view->resizeColumnsToContents();
  QHeaderView* header = view->horizontalHeader();
  int width = 0;
  for (int c = 0; c < header->count(); ++c) width += header->sectionSize(c);
  const int roomy = view->property(kRoomyColumn).toInt();
  if (roomy >= 0 && roomy < header->count()) header->setSectionResizeMode(roomy, QHeaderView::Stretch);
  return width + view->verticalHeader()->sizeHint().width() + 2 * view->frameWidth() +
         view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

// The summary box just big enough for its lines, none of them wrapped, so
// that it reads without scrolling (unless it would take more than
// `max_height`). Gives the width it needs.
int fit_summary(QPlainTextEdit* box, int max_height) {
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  const QFontMetrics metrics(box->font());
  const QStringList lines = box->toPlainText().split(QLatin1Char('\n'));
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int margins = static_cast<int>(std::ceil(2 * box->document()->documentMargin())) + 2 * box->frameWidth();
  const int height = static_cast<int>(lines.size()) * metrics.lineSpacing() + margins;
  box->setFixedHeight(std::min(height, max_height));
  // Bars only for a summary taller than that: the box's own reckoning would
  // otherwise show them for a line's rounding.
  if (height <= max_height) box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The text cursor's width beside the widest line.
  return widest + margins + box->cursorWidth() + 1;
}

QString place(const wordbook::SkippedLine& s) {
  return text(s.item ? texts().item_number : texts().line_number).arg(s.line);
}

using Plan = std::shared_ptr<const ImportPlan>;

// The column headers the tables share.
struct Columns {
  QString word = text(texts().column_word), meaning = text(texts().column_meaning),
          current = text(texts().column_current), incoming = text(texts().column_incoming),
          file = text(texts().column_file), line = text(texts().column_line);
};

QTableView* new_words_table(const Plan& plan, const Columns& c) {
  return table(u"表格_新单词", {c.word, c.meaning, c.file, c.line}, plan->new_words.size(), 1,
               [plan](int row, int column) {
                 const wordbook::NewWord& w = plan->new_words[row];
                 switch (column) {
                   case 0:
                     return utf8(w.name);
                   case 1:
                     return utf8(w.meaning);
                   case 2:
                     return utf8(w.file);
                   default:
                     return text(texts().line_number).arg(w.line);
                 }
               });
}

// The words already there, in the vocabulary's order, with what the import
// does to each. (The pointers point into the plan, which the model's cells
// keep.)
QTableView* known_words_table(const Plan& plan, const Columns& c) {
  struct Known {
    const KnownWord* word;
    const Text* what;
  };
  auto known = std::make_shared<std::vector<Known>>();
  for (const KnownWord& w : plan->unchanged) known->push_back({&w, &texts().meaning_same});
  for (const KnownWord& w : plan->filled) known->push_back({&w, &texts().meaning_filled});
  for (const KnownWord& w : plan->differing) known->push_back({&w, &texts().meaning_differs});
  std::stable_sort(known->begin(), known->end(),
                   [](const Known& a, const Known& b) { return a.word->index < b.word->index; });
  return table(u"表格_已有单词", {c.word, c.current, c.incoming, text(texts().column_what)}, known->size(), 2,
               [known, plan](int row, int column) {
                 const Known& k = (*known)[row];
                 switch (column) {
                   case 0:
                     return utf8(k.word->name);
                   case 1:
                     return utf8(k.word->current);
                   case 2:
                     return utf8(k.word->incoming);
                   default:
                     return text(*k.what);
                 }
               });
}

QTableView* differing_table(const Plan& plan, const Columns& c) {
  return table(u"表格_释义不同", {c.word, c.current, c.incoming}, plan->differing.size(), 2,
               [plan](int row, int column) {
                 const KnownWord& w = plan->differing[row];
                 return utf8(column == 0 ? w.name : column == 1 ? w.current : w.incoming);
               });
}

QTableView* phrases_table(const Plan& plan, const Columns& c) {
  return table(u"表格_短语", {c.word}, plan->phrases.size(), 0,
               [plan](int row, int) { return utf8(plan->phrases[row]); });
}

// Only the first skipped lines are listed; the rest are counted below them.
QWidget* skipped_page(const Plan& plan, const Columns& c) {
  const std::size_t listed = std::min(plan->skipped.size(), wordbook::kSkippedShown);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table(u"表格_跳过的行", {c.file, c.line, text(texts().column_reason), text(texts().column_detail)},
                          listed, 3, [plan](int row, int column) {
                            const wordbook::SkippedLine& s = plan->skipped[row];
                            switch (column) {
                              case 0:
                                return utf8(s.file);
                              case 1:
                                return place(s);
                              case 2:
                                return utf8(wordbook::reason_text(s.reason, Language::kChinese));
                              default:
                                return utf8(s.detail);
                            }
                          }));
  if (plan->skipped.size() > listed) {
    auto* more = new QLabel(counted(texts().more_skipped, plan->skipped.size() - listed));
    more->setObjectName(QStringLiteral(u"标签_未列出"));
    layout->addWidget(more);
  }
  return page;
}

}  // namespace

ImportPreview::ImportPreview(std::shared_ptr<const ImportPlan> plan, QWidget* parent)
    : QDialog(parent), plan_(std::move(plan)) {
  setObjectName(QStringLiteral(u"窗口_导入预览"));
  setWindowTitle(text(texts().preview_title));
  QFont f = control_font();
  f.setPixelSize(14);
  setFont(f);
  const ImportPlan& p = *plan_;
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(kWidth, kHeight) * 2;

  编辑框_摘要 = new QPlainTextEdit(utf8(wordbook::plan_summary(p, Language::kChinese)));
  编辑框_摘要->setObjectName(QStringLiteral(u"编辑框_摘要"));
  编辑框_摘要->setReadOnly(true);
  编辑框_摘要->setFont(f);
  const int summary_width = fit_summary(编辑框_摘要, room.height() / 2);

  const Columns columns;
  const std::size_t known = p.unchanged.size() + p.filled.size() + p.differing.size();
  分页_内容 = new QTabWidget;
  分页_内容->setObjectName(QStringLiteral(u"分页_内容"));
  分页_内容->addTab(new_words_table(plan_, columns), counted(texts().new_words_tab, p.new_words.size()));
  分页_内容->addTab(known_words_table(plan_, columns), counted(texts().known_words_tab, known));
  分页_内容->addTab(differing_table(plan_, columns), counted(texts().differing_tab, p.differing.size()));
  分页_内容->addTab(phrases_table(plan_, columns), counted(texts().phrases_tab, p.phrases.size()));
  分页_内容->addTab(skipped_page(plan_, columns), counted(texts().skipped_tab, p.skipped.size()));

  选择框_替换释义 = new QCheckBox(counted(texts().replace_differing, p.differing.size()));
  选择框_替换释义->setObjectName(QStringLiteral(u"选择框_替换释义"));
  选择框_替换释义->setEnabled(!p.differing.empty());

  // A whole book is better learnt by the study plan than by drawing all its
  // new words first: offered (not ticked) while the plan is off.
  const PlanSettings plan_settings = history().settings();
  if (p.new_words.size() >= kPlanOfferWords && !plan_settings.on && history().status() == HistoryStatus::kRecording) {
    选择框_学习计划 = new QCheckBox(text(texts().plan_offer).arg(plan_settings.new_per_day));
    选择框_学习计划->setObjectName(QStringLiteral(u"选择框_学习计划"));
  }

  auto* buttons = new QDialogButtonBox;
  按钮_导入 = buttons->addButton(text(texts().apply_import), QDialogButtonBox::AcceptRole);
  按钮_导入->setObjectName(QStringLiteral(u"按钮_导入"));
  按钮_导入->setDefault(true);
  按钮_导入->setEnabled(p.ok);
  按钮_取消 = buttons->addButton(text(texts().cancel_import), QDialogButtonBox::RejectRole);
  按钮_取消->setObjectName(QStringLiteral(u"按钮_取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(编辑框_摘要);
  layout->addWidget(分页_内容, 1);
  layout->addWidget(选择框_替换释义);
  if (选择框_学习计划) layout->addWidget(选择框_学习计划);
  layout->addWidget(buttons);

  // Wide enough for the summary's lines and every table's columns, within
  // the screen; the tables keep their height beside a taller summary.
  int tables_width = 0;
  for (QTableView* view : 分页_内容->findChildren<QTableView*>()) {
    view->setFont(f);
    tables_width = std::max(tables_width, fit_columns(view));
  }
  const QMargins m = layout->contentsMargins();
  const int width =
      std::max({kWidth, summary_width + m.left() + m.right(), tables_width + m.left() + m.right() + 2 * kTabFrame});
  if (summary_width + m.left() + m.right() <= room.width()) {
    编辑框_摘要->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  resize(std::min(width, room.width()),
         std::min(kHeight + 编辑框_摘要->height() - kSummaryHeightBefore, room.height()));
}

bool ImportPreview::turn_plan_on() const { return 选择框_学习计划 && 选择框_学习计划->isChecked(); }

bool ImportPreview::replace_differing() const { return 选择框_替换释义->isEnabled() && 选择框_替换释义->isChecked(); }

}  // namespace vd
