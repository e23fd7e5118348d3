/*
 * Reads the progress figures on a worker thread through the window's `load_` callback and shows
 * them on the UI thread. `open_progress_window` keeps at most one window alive through a static
 * QPointer: while one is open, a new call hands it the latest practise callback and reloads it.
 * `reload` numbers each load so that only the newest result is shown. `CalendarView` draws the 53
 * weeks; a click or Enter on a day emits `day_clicked`, and `show_day` then loads that day's
 * reviews on a worker too. Every `show_*` method reads the shared `figures_`, so `show_figures`
 * sets it before calling them.
 */
#include "progress/progress_window.h"

#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/shared_state.h"
#include "core/threads.h"
#include "history/history.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/qtext.h"
#include "platform/ui_thread.h"
#include "store/word_store.h"
#include "text/texts.h"

namespace vd {
namespace {

QString text(const Text& t) { return to_qstring(t); }
QString utf8(const std::string& s) { return QString::fromStdString(s); }

// Formats a learning day as zero-padded year-month-day; day 0, for instance, gives "1970-01-01".
QString date_text(int32_t day) {
  const progress::Date d = progress::date_of_day(day);
  return QStringLiteral("%1-%2-%3")
      .arg(d.year, 4, 10, QLatin1Char('0'))
      .arg(d.month, 2, 10, QLatin1Char('0'))
      .arg(d.day, 2, 10, QLatin1Char('0'));
}

// QDateTime::fromSecsSinceEpoch yields local time, so the text shows the review in the machine's
// time zone.
QString time_text(int64_t utc_seconds) {
  return QDateTime::fromSecsSinceEpoch(utc_seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// An empty whole reads as the "none" text rather than dividing by zero; 2 of 3 gives 66.67, which
// lround makes "67%".
QString share_text(int32_t part, int32_t whole) {
  if (whole <= 0) return text(texts().progress_none);
  return QStringLiteral("%1%").arg(std::lround(100.0 * part / whole));
}

// A label whose text is also what a screen reader reads.
QLabel* figure_label(const char16_t* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf16(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setFocusPolicy(Qt::StrongFocus);  // reachable by Tab for a screen reader
  return label;
}

// The accessible name is set together with the text so a screen reader always reads the current
// value, not an old one.
void set_figure(QLabel* label, const QString& shown) {
  label->setText(shown);
  label->setAccessibleName(shown);
}

// A table item that sorts by a number rather than by its text.
class NumberItem : public QTableWidgetItem {
 public:
  // The sort key lives in Qt::UserRole; `operator<` compares only these keys, so the shown text (a
  // date, a percentage) never decides the order.
  NumberItem(const QString& shown, double key) : QTableWidgetItem(shown) { setData(Qt::UserRole, key); }
  bool operator<(const QTableWidgetItem& other) const override {
    return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
  }
};

// Read-only tables that select whole rows, with no row-number header and a last column that takes
// the spare width.
QTableWidget* make_table(const char16_t* name, const QStringList& columns, QWidget* parent) {
  auto* table = new QTableWidget(0, int(columns.size()), parent);
  table->setObjectName(QString::fromUtf16(name));
  table->setHorizontalHeaderLabels(columns);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->setVisible(false);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

QChartView* make_chart_view(const char16_t* name, QWidget* parent) {
  auto* view = new QChartView(parent);
  view->setObjectName(QString::fromUtf16(name));
  view->setRenderHint(QPainter::Antialiasing);
  // At least sixteen lines of the control font tall, so the axes and legend stay readable.
  view->setMinimumHeight(QFontMetrics(control_font()).height() * 16);
  view->setFocusPolicy(Qt::StrongFocus);
  return view;
}

// Date labels along a per-day axis: about six of them, on whole days.
QCategoryAxis* day_axis(int32_t first_day, int32_t count) {
  auto* axis = new QCategoryAxis;
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // The range runs half a unit past both ends so that the bar at index i, centred on i, lies fully
  // inside the chart.
  axis->setRange(-0.5, count - 0.5);
  // One label every count/6 days, at least 1: 30 days gives labels at 0, 5, …, 25, and 365 days
  // gives a step of 60 with labels at 0, 60, …, 360.
  const int32_t step = std::max(1, count / 6);
  for (int32_t i = 0; i < count; i += step) {
    const progress::Date d = progress::date_of_day(first_day + i);
    axis->append(QStringLiteral("%1-%2").arg(d.month, 2, 10, QLatin1Char('0')).arg(d.day, 2, 10, QLatin1Char('0')), i);
  }
  axis->setLabelsFont(control_font());
  axis->setGridLineVisible(false);
  return axis;
}

QChart* new_chart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setTitleFont(control_font());
  chart->legend()->setFont(control_font());
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setAnimationOptions(QChart::NoAnimation);
  return chart;
}

// A count axis from 0 with whole-number ticks: 1, 2 or 5 times a power of
// ten, about five of them.
QValueAxis* count_axis(int32_t largest) {
  // Tries steps of 1, 2, 5, 10, 20, 50, … until five steps reach `largest`. For 7 this stops at 2
  // and the top becomes 8; for 120 it stops at 50 and the top becomes 150.
  int32_t step = 1;
  for (int32_t power = 1; step * 5 < largest; power *= 10) {
    for (int32_t m : {1, 2, 5}) {
      step = m * power;
      if (step * 5 >= largest) break;
    }
  }
  // The top rounds `largest` up to a whole step, and is at least one step; an empty chart (largest
  // 0) therefore gets the range 0 to 1.
  const int32_t top = std::max(1, (largest + step - 1) / step) * step;
  auto* axis = new QValueAxis;
  axis->setRange(0, top);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(step);
  axis->setLabelFormat(QStringLiteral("%d"));
  axis->setLabelsFont(control_font());
  return axis;
}

// The QPointer goes null once the window is deleted on close, which is how `open_progress_window`
// knows it must build a new one.
QPointer<progress::ProgressWindow>& the_window() {
  static QPointer<progress::ProgressWindow> window;
  return window;
}

// The practise callback given most recently; a window gets it when it is opened or reopened.
PractiseWords& last_practise() {
  static PractiseWords practise;
  return practise;
}

// The local time zone's offset from UTC now.
int32_t local_offset(int64_t now) {
  const time_t t = static_cast<time_t>(now);
  std::tm local{};
  // tm_gmtoff is the offset in seconds east of UTC, the same convention as `Moment::utc_offset`.
  localtime_r(&t, &local);
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace

// Only stores the callback. An open window receives it the next time `open_progress_window` runs.
void set_practise_words(PractiseWords practise) { last_practise() = std::move(practise); }

void open_progress_window(PractiseWords practise) {
  last_practise() = std::move(practise);
  open_progress_window();
}

// An open window takes the latest practise callback and reads its figures again. Otherwise a new
// window is built whose two loaders capture the history path by value; both loaders run on worker
// threads.
void open_progress_window() {
  QPointer<progress::ProgressWindow>& window = the_window();
  if (window) {
    window->set_practise(last_practise());
    window->reload();
  } else {
    const std::string path = history_file_path();
    window = new progress::ProgressWindow(
        [path] {
          // The vocabulary's texts are read here, on the worker, never on the UI thread.
          const int64_t now = std::time(nullptr);
          return progress::read_figures(path, words().texts_utf8(), {now, local_offset(now)});
        },
        [path](int32_t day) { return progress::read_day_reviews(path, day); }, last_practise());
    // Closing deletes the window, and that clears `the_window()`.
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Shows, raises and activates the window, so a window that is already open also comes to the
  // front.
  window->show();
  window->raise();
  window->activateWindow();
}

namespace progress {

// ---- The calendar -------------------------------------------------------------

CalendarView::CalendarView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral(u"日历"));
  setAccessibleName(text(texts().progress_calendar));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A cell is three quarters of a font line, and never smaller than 6 px; a 20 px line, for
// instance, gives 15 px cells.
int CalendarView::cell() const { return std::max(6, fontMetrics().height() * 3 / 4); }

// 53 week columns by 7 weekday rows, plus one pixel for the closing edge; 15 px cells give 796 ×
// 106.
QSize CalendarView::sizeHint() const { return {kCalendarWeeks * cell() + 1, 7 * cell() + 1}; }

// The summary covers only the calendar's range: days with anything finished, words finished in
// total, and the busiest day. `choose(today)` then sets the accessible description and repaints.
void CalendarView::set_figures(std::shared_ptr<const Figures> figures) {
  figures_ = std::move(figures);
  int32_t learned = 0, finished = 0, most = 0;
  for (int32_t day = figures_->calendar_first_day; day <= figures_->today.day; ++day) {
    const DayCounts& c = figures_->on(day);
    learned += c.finished > 0;
    finished += c.finished;
    most = std::max(most, c.finished);
  }
  summary_ = text(texts().progress_calendar_summary).arg(learned).arg(finished).arg(most);
  choose(figures_->today.day);
}

void CalendarView::choose(int32_t day) {
  if (!figures_) return;
  // Clamping keeps the choice within the drawn days, so arrow keys at either edge stay put.
  chosen_ = std::clamp(day, figures_->calendar_first_day, figures_->today.day);
  setAccessibleDescription(summary_ + QStringLiteral("\n") + tip_of(chosen_));
  update();
}

// Columns are weeks and rows are weekdays, so Left and Right move by seven days and Up and Down by
// one. Return, Enter and Space open the chosen day as a click would.
void CalendarView::keyPressEvent(QKeyEvent* event) {
  if (!figures_) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Left:
      choose(chosen_ - 7);
      break;
    case Qt::Key_Right:
      choose(chosen_ + 7);
      break;
    case Qt::Key_Up:
      choose(chosen_ - 1);
      break;
    case Qt::Key_Down:
      choose(chosen_ + 1);
      break;
    case Qt::Key_Home:
      choose(figures_->calendar_first_day);
      break;
    case Qt::Key_End:
      choose(figures_->today.day);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      emit day_clicked(chosen_);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

QRect CalendarView::cell_of(int32_t day) const {
  if (!figures_) return {};
  const int32_t i = day - figures_->calendar_first_day;
  // The offset from the Monday `calendar_first_day` gives the column (i / 7) and the row (i % 7,
  // Monday at the top); i = 10, for instance, is column 1, row 3, a Thursday.
  return {i / 7 * cell(), i % 7 * cell(), cell(), cell()};
}

// Works as the inverse of `cell_of`. There is no day outside the grid, and none in the blank cells
// after today in today's week.
std::optional<int32_t> CalendarView::day_at(const QPoint& at) const {
  if (!figures_ || at.x() < 0 || at.y() < 0) return std::nullopt;
  const int32_t week = at.x() / cell(), weekday = at.y() / cell();
  if (week >= kCalendarWeeks || weekday >= 7) return std::nullopt;
  const int32_t day = figures_->calendar_first_day + week * 7 + weekday;
  if (day > figures_->today.day) return std::nullopt;
  return day;
}

QString CalendarView::tip_of(int32_t day) const {
  if (!figures_) return {};
  const DayCounts& c = figures_->on(day);
  return text(texts().progress_calendar_tip)
      .arg(date_text(day))
      .arg(c.finished)
      .arg(c.new_words)
      .arg(c.reviews)
      .arg(c.right_first);
}

void CalendarView::paintEvent(QPaintEvent*) {
  if (!figures_) return;
  QPainter painter(this);
  // The busiest day is found again on every paint; it sets the scale of the shades.
  int32_t most = 0;
  for (int32_t day = figures_->calendar_first_day; day <= figures_->today.day; ++day)
    most = std::max(most, figures_->on(day).finished);
  // Five shades: none, then four steps of the busiest day.
  static const QColor kShades[] = {QColor(0xd8, 0xdb, 0xe0), QColor(0x9b, 0xe9, 0xa8), QColor(0x40, 0xc4, 0x63),
                                   QColor(0x30, 0xa1, 0x4e), QColor(0x21, 0x6e, 0x39)};
  for (int32_t day = figures_->calendar_first_day; day <= figures_->today.day; ++day) {
    const int32_t n = figures_->on(day).finished;
    // Any nonzero count maps to shades 1–4 by its share of the busiest day. With most = 20: 1–5
    // words give 1, 6–10 give 2, 11–15 give 3 and 16–20 give 4.
    const int shade = n == 0 ? 0 : std::clamp(1 + (n - 1) * 4 / std::max(1, most), 1, 4);
    // Each cell is inset by one pixel so that neighbouring cells keep a gap.
    painter.fillRect(cell_of(day).adjusted(1, 1, -1, -1), kShades[shade]);
  }
  // The ring for the chosen day is drawn only while the calendar has focus, so it marks keyboard
  // navigation.
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(cell_of(chosen_).adjusted(1, 1, -1, -1));
  }
}

// Tooltips are handled here so each one is tied to its day's cell rect and is replaced when the
// mouse moves to another cell. Outside any day the tip is hidden and the event is ignored; either
// way it counts as handled.
bool CalendarView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const auto day = day_at(help->pos())) {
      QToolTip::showText(help->globalPos(), tip_of(*day), this, cell_of(*day));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void CalendarView::mousePressEvent(QMouseEvent* event) {
  // A press on a day both selects it, moving the focus ring, and opens its list of words.
  if (const auto day = day_at(event->position().toPoint())) {
    choose(*day);
    emit day_clicked(*day);
  }
}

// ---- The window ---------------------------------------------------------------

ProgressWindow::ProgressWindow(Load load, LoadDay load_day, PractiseWords practise, QWidget* parent)
    : QWidget(parent, Qt::Window),
      load_(std::move(load)),
      load_day_(std::move(load_day)),
      practise_(std::move(practise)) {
  setObjectName(QStringLiteral(u"窗口_学习进度"));
  setWindowTitle(text(texts().progress_title));
  setAccessibleName(text(texts().progress_title));
  setFont(control_font());

  // The whole content scrolls inside a frameless scroll area that fills the window edge to edge.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);

  // Shown until the first figures arrive; `show_figures` hides it.
  loading_ = figure_label(u"标签_读取中", content);
  set_figure(loading_, text(texts().progress_loading));
  column->addWidget(loading_);

  // Today.
  auto* today = new QGroupBox(text(texts().progress_today), content);
  today->setObjectName(QStringLiteral(u"分组_今天"));
  auto* today_grid = new QGridLayout(today);
  finished_ = figure_label(u"标签_今日完成", today);
  right_first_ = figure_label(u"标签_今日一次答对", today);
  minutes_ = figure_label(u"标签_今日练习时间", today);
  streak_ = figure_label(u"标签_连续学习", today);
  today_grid->addWidget(finished_, 0, 0);
  today_grid->addWidget(right_first_, 0, 1);
  today_grid->addWidget(minutes_, 1, 0);
  today_grid->addWidget(streak_, 1, 1);
  column->addWidget(today);

  // The calendar and the clicked day's words.
  auto* calendar_box = new QGroupBox(text(texts().progress_calendar), content);
  calendar_box->setObjectName(QStringLiteral(u"分组_日历"));
  auto* calendar_column = new QVBoxLayout(calendar_box);
  calendar_ = new CalendarView(calendar_box);
  calendar_column->addWidget(calendar_);
  day_heading_ = figure_label(u"标签_当天单词", calendar_box);
  // The heading and the day's table stay hidden until a day is clicked.
  day_heading_->hide();
  calendar_column->addWidget(day_heading_);
  day_words_ =
      make_table(u"表格_当天单词",
                 {text(texts().column_word), text(texts().progress_col_time), text(texts().progress_col_answers),
                  text(texts().progress_col_rating), text(texts().progress_col_kind)},
                 calendar_box);
  day_words_->setAccessibleName(text(texts().progress_calendar));
  day_words_->hide();
  calendar_column->addWidget(day_words_);
  connect(calendar_, &CalendarView::day_clicked, this, [this](int32_t day) { show_day(day); });
  column->addWidget(calendar_box);

  // The charts: per day, with its switch, and the forecast.
  auto* charts_box = new QGroupBox(text(texts().progress_charts), content);
  charts_box->setObjectName(QStringLiteral(u"分组_图表"));
  auto* charts_column = new QVBoxLayout(charts_box);
  auto* switch_row = new QHBoxLayout;
  // Each button's id is its number of days, so `idClicked` passes the span straight to
  // `show_series`.
  series_switch_ = new QButtonGroup(this);
  for (int32_t days : {30, 90, 365}) {
    auto* button = new QRadioButton(text(texts().progress_days).arg(days), charts_box);
    button->setObjectName(QStringLiteral(u"单选_%1天").arg(days));
    button->setChecked(days == series_days_);
    series_switch_->addButton(button, days);
    switch_row->addWidget(button);
  }
  switch_row->addStretch();
  save_button_ = new QPushButton(text(texts().progress_save_charts), charts_box);
  save_button_->setObjectName(QStringLiteral(u"按钮_保存图表"));
  switch_row->addWidget(save_button_);
  charts_column->addLayout(switch_row);
  // Both charts sit in this one widget, which `save_charts` grabs, so a saved image holds the two
  // of them.
  charts_ = new QWidget(charts_box);
  auto* chart_views = new QVBoxLayout(charts_);
  chart_views->setContentsMargins(0, 0, 0, 0);
  daily_chart_ = make_chart_view(u"图表_每日练习", charts_);
  forecast_chart_ = make_chart_view(u"图表_复习预测", charts_);
  chart_views->addWidget(daily_chart_);
  chart_views->addWidget(forecast_chart_);
  charts_column->addWidget(charts_);
  connect(series_switch_, &QButtonGroup::idClicked, this, [this](int days) { show_series(days); });
  connect(save_button_, &QPushButton::clicked, this, [this] { choose_chart_file(); });
  column->addWidget(charts_box);

  // Where the words stand.
  auto* stand = new QGroupBox(text(texts().progress_stand), content);
  stand->setObjectName(QStringLiteral(u"分组_单词状态"));
  auto* stand_grid = new QGridLayout(stand);
  stand_new_ = figure_label(u"标签_新词", stand);
  stand_learning_ = figure_label(u"标签_学习中", stand);
  stand_mature_ = figure_label(u"标签_已掌握", stand);
  stand_retrievability_ = figure_label(u"标签_记忆保持率", stand);
  plan_due_ = figure_label(u"标签_今天到期", stand);
  plan_new_left_ = figure_label(u"标签_还可学新词", stand);
  stand_grid->addWidget(stand_new_, 0, 0);
  stand_grid->addWidget(stand_learning_, 0, 1);
  stand_grid->addWidget(stand_mature_, 0, 2);
  stand_grid->addWidget(stand_retrievability_, 1, 0);
  stand_grid->addWidget(plan_due_, 1, 1);
  stand_grid->addWidget(plan_new_left_, 1, 2);
  column->addWidget(stand);

  // The hardest words.
  auto* hard = new QGroupBox(text(texts().progress_hard), content);
  hard->setObjectName(QStringLiteral(u"分组_最难的单词"));
  auto* hard_column = new QVBoxLayout(hard);
  hard_words_ = make_table(u"表格_最难的单词",
                           {text(texts().column_word), text(texts().column_meaning), text(texts().progress_col_again),
                            text(texts().progress_col_share), text(texts().progress_col_answers),
                            text(texts().progress_col_lapses), text(texts().progress_col_last)},
                           hard);
  hard_words_->setAccessibleName(text(texts().progress_hard));
  // Several words can be selected, and `words_to_practise` takes only the selected ones.
  hard_words_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  hard_words_->setMinimumHeight(QFontMetrics(control_font()).height() * 14);
  hard_column->addWidget(hard_words_);
  practise_button_ = new QPushButton(text(texts().progress_practise), hard);
  practise_button_->setObjectName(QStringLiteral(u"按钮_练习这些词"));
  // Kept disabled until figures with at least one hard word have been shown.
  practise_button_->setEnabled(false);
  connect(practise_button_, &QPushButton::clicked, this, [this] {
    // The practise callback may be empty; the button does nothing then.
    if (practise_) practise_(words_to_practise());
  });
  auto* button_row = new QHBoxLayout;
  button_row->addWidget(practise_button_);
  button_row->addStretch();
  hard_column->addLayout(button_row);
  column->addWidget(hard);
  column->addStretch();

  // Wide enough for the calendar, and never larger than the screen.
  const QFontMetrics metrics(control_font());
  // Wide enough for the calendar plus a margin of four lines, or for 110 average characters,
  // whichever is wider, and 48 lines tall. Then it is shrunk to at most nine tenths of the
  // screen's free area.
  QSize size(std::max(calendar_->sizeHint().width() + metrics.height() * 4, metrics.averageCharWidth() * 110),
             metrics.height() * 48);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
  // Starts the first load; until it ends, only the loading label has content.
  reload();
}

void ProgressWindow::set_practise(PractiseWords practise) {
  practise_ = std::move(practise);
  // The button needs a callback and loaded figures that hold at least one hard word.
  practise_button_->setEnabled(practise_ && figures_ && !figures_->hard_words.empty());
}

void ProgressWindow::reload() {
  // Each load carries a new generation number. If loads 1 and 2 overlap and 1 finishes last, its
  // result is dropped, because `generation_` is already 2.
  const int64_t generation = ++generation_;
  QPointer<ProgressWindow> self(this);
  // The worker captures a copy of `load_` and a QPointer; `self` is checked only on the UI thread,
  // after the window may have closed.
  start_thread([self, generation, load = load_] {
    auto figures = std::make_shared<const Figures>(load());
    post_to_ui([self, generation, figures] {
      if (self && self->generation_ == generation) self->show_figures(figures);
    });
  });
}

void ProgressWindow::show_figures(std::shared_ptr<const Figures> figures) {
  // The figures are shared as const by the window and the calendar without copying; they must be
  // set before any `show_*` call reads them.
  figures_ = std::move(figures);
  loading_->hide();
  show_today();
  calendar_->set_figures(figures_);
  show_series(series_days_);
  show_forecast();
  show_stand();
  show_hard_words();
}

void ProgressWindow::show_today() {
  const Today& t = figures_->today;
  set_figure(finished_,
             text(texts().progress_finished).arg(t.counts.finished).arg(t.counts.reviews).arg(t.counts.new_words));
  set_figure(right_first_, text(texts().progress_right_first).arg(share_text(t.counts.right_first, t.counts.finished)));
  // Drill time is shown in whole minutes, rounded: 150 s is 2.5 min, which shows as 3.
  set_figure(minutes_, text(texts().progress_minutes).arg(std::lround(t.drill_seconds / 60.0)));
  set_figure(streak_, text(texts().progress_streak).arg(t.streak));
}

void ProgressWindow::show_series(int32_t days) {
  // The span and its button are kept even before figures exist, so the first load shows the chosen
  // span.
  series_days_ = days;
  if (auto* button = series_switch_->button(days)) button->setChecked(true);
  if (!figures_) return;
  const int32_t today = figures_->today.day, first = today - days + 1;
  auto* new_set = new QBarSet(text(texts().progress_new_series));
  auto* review_set = new QBarSet(text(texts().progress_review_series));
  auto* share = new QLineSeries;
  share->setName(text(texts().progress_share_series));
  share->setPointsVisible(true);  // a day alone between empty days is a point
  int32_t most = 0, finished = 0, new_words = 0, reviews = 0, right = 0;
  for (int32_t i = 0; i < days; ++i) {
    // Days before the history's first day read as empty counts through `on`, so a span of 365 days
    // works with a short history.
    const DayCounts& c = figures_->on(first + i);
    new_set->append(c.new_words);
    review_set->append(c.reviews);
    // Days with nothing finished get no point rather than 0%; 3 right of 4 finished plots 75.
    if (c.finished > 0) share->append(i, 100.0 * c.right_first / c.finished);
    most = std::max(most, c.finished);
    finished += c.finished;
    new_words += c.new_words;
    reviews += c.reviews;
    right += c.right_first;
  }
  auto* bars = new QStackedBarSeries;
  bars->append(new_set);
  bars->append(review_set);
  bars->setBarWidth(0.8);

  QChart* chart = new_chart(text(texts().progress_charts));
  chart->addSeries(bars);
  chart->addSeries(share);
  QCategoryAxis* x = day_axis(first, days);
  QValueAxis* count = count_axis(most);
  count->setTitleText(text(texts().progress_words_axis));
  count->setTitleFont(control_font());
  auto* percent = new QValueAxis;
  percent->setRange(0, 100);
  percent->setLabelFormat(QStringLiteral("%d%"));
  percent->setLabelsFont(control_font());
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(count, Qt::AlignLeft);
  chart->addAxis(percent, Qt::AlignRight);
  bars->attachAxis(x);
  bars->attachAxis(count);
  share->attachAxis(x);
  share->attachAxis(percent);

  QChart* old = daily_chart_->chart();
  daily_chart_->setChart(chart);
  // setChart releases the old chart without deleting it, so it is deleted here after the new one
  // is in place.
  delete old;
  const QString summary = text(texts().progress_chart_summary)
                              .arg(days)
                              .arg(finished)
                              .arg(new_words)
                              .arg(reviews)
                              .arg(share_text(right, finished));
  daily_chart_->setAccessibleName(text(texts().progress_charts));
  daily_chart_->setAccessibleDescription(summary);
  daily_chart_->setToolTip(summary);
}

// Bar 0 is today, with overdue words included. The summary gives the total, today, tomorrow and
// the busiest day; an empty forecast reads as zeros.
void ProgressWindow::show_forecast() {
  const std::vector<int32_t>& due = figures_->forecast;
  auto* set = new QBarSet(text(texts().progress_forecast_series));
  int32_t total = 0, most = 0;
  for (int32_t n : due) {
    set->append(n);
    total += n;
    most = std::max(most, n);
  }
  auto* bars = new QBarSeries;
  bars->append(set);
  bars->setBarWidth(0.8);
  QChart* chart = new_chart(text(texts().progress_forecast));
  chart->addSeries(bars);
  QCategoryAxis* x = day_axis(figures_->today.day, int32_t(due.size()));
  QValueAxis* y = count_axis(most);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  bars->attachAxis(x);
  bars->attachAxis(y);
  QChart* old = forecast_chart_->chart();
  forecast_chart_->setChart(chart);
  delete old;
  const QString summary = text(texts().progress_forecast_summary)
                              .arg(total)
                              .arg(due.empty() ? 0 : due[0])
                              .arg(due.size() > 1 ? due[1] : 0)
                              .arg(most);
  forecast_chart_->setAccessibleName(text(texts().progress_forecast));
  forecast_chart_->setAccessibleDescription(summary);
  forecast_chart_->setToolTip(summary);
}

void ProgressWindow::show_stand() {
  const Stand& s = figures_->stand;
  set_figure(stand_new_, text(texts().progress_stand_new).arg(s.new_words));
  set_figure(stand_learning_, text(texts().progress_stand_learning).arg(s.learning));
  set_figure(stand_mature_, text(texts().progress_stand_mature).arg(s.mature));
  set_figure(stand_retrievability_,
             text(texts().progress_retrievability)
                 .arg(s.retrievability ? QStringLiteral("%1%").arg(*s.retrievability * 100, 0, 'f', 1)
                                       : text(texts().progress_none)));
  // With the plan off, the due label carries the plan-off text and the new-word count is hidden.
  if (s.plan_on) {
    set_figure(plan_due_, text(texts().progress_due_today).arg(s.due_today));
    set_figure(plan_new_left_, text(texts().progress_new_left).arg(s.new_words_left));
    plan_new_left_->show();
  } else {
    set_figure(plan_due_, text(texts().progress_plan_off));
    plan_new_left_->hide();
  }
}

void ProgressWindow::show_hard_words() {
  const std::vector<HardWord>& words = figures_->hard_words;
  // Sorting is switched off while rows are filled; otherwise rows would reorder as each item is
  // set.
  hard_words_->setSortingEnabled(false);
  hard_words_->clearContents();
  hard_words_->setRowCount(int(words.size()));
  for (int row = 0; row < int(words.size()); ++row) {
    const HardWord& w = words[size_t(row)];
    // The rank in the list is the sort key, and Qt::UserRole + 1 keeps the plain name for
    // `words_to_practise`, whatever order the rows are in.
    auto* name = new NumberItem(utf8(w.name), row);  // sorts back into the list's order by its rank
    name->setData(Qt::UserRole + 1, utf8(w.name));
    hard_words_->setItem(row, 0, name);
    hard_words_->setItem(row, 1, new QTableWidgetItem(utf8(w.meaning)));
    hard_words_->setItem(row, 2, new NumberItem(QString::number(w.again), w.again));
    hard_words_->setItem(row, 3, new NumberItem(share_text(w.right_first, w.reviews), w.right_share()));
    hard_words_->setItem(row, 4, new NumberItem(QString::number(w.answers), w.answers));
    hard_words_->setItem(row, 5, new NumberItem(QString::number(w.lapses), w.lapses));
    hard_words_->setItem(row, 6, new NumberItem(time_text(w.last_review), double(w.last_review)));
  }
  // The first column sorts by rank: the list's own order comes first.
  hard_words_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  hard_words_->setSortingEnabled(true);
  hard_words_->resizeColumnsToContents();
  hard_words_->setAccessibleDescription(text(texts().progress_hard_summary).arg(words.size()));
  practise_button_->setEnabled(practise_ && !words.empty());
}

// Takes the selected rows, or every row when none is selected. It sorts them by their position in
// the table, so the names follow the order the table shows.
std::vector<std::string> ProgressWindow::words_to_practise() const {
  std::vector<std::string> names;
  QList<int> rows;
  for (const QModelIndex& index : hard_words_->selectionModel()->selectedRows()) rows.append(index.row());
  if (rows.isEmpty())
    for (int row = 0; row < hard_words_->rowCount(); ++row) rows.append(row);
  std::sort(rows.begin(), rows.end());
  for (int row : rows)
    if (auto* item = hard_words_->item(row, 0)) names.push_back(item->data(Qt::UserRole + 1).toString().toStdString());
  return names;
}

// The day's reviews are read on a worker, and the result is shown only while the window still
// exists.
void ProgressWindow::show_day(int32_t day) {
  QPointer<ProgressWindow> self(this);
  start_thread([self, day, load_day = load_day_] {
    auto reviews = std::make_shared<const std::vector<DayReview>>(load_day(day));
    post_to_ui([self, day, reviews] {
      if (self) self->show_day_reviews(day, *reviews);
    });
  });
}

void ProgressWindow::show_day_reviews(int32_t day, const std::vector<DayReview>& reviews) {
  set_figure(day_heading_, text(texts().progress_day_words).arg(date_text(day)).arg(reviews.size()));
  day_heading_->show();
  day_words_->clearContents();
  day_words_->setRowCount(int(reviews.size()));
  // Ratings 1–3 map to Again, Hard and Good; any other value is shown as its number.
  const Text* ratings[] = {&texts().progress_rating_again, &texts().progress_rating_hard,
                           &texts().progress_rating_good};
  for (int row = 0; row < int(reviews.size()); ++row) {
    const DayReview& r = reviews[size_t(row)];
    day_words_->setItem(row, 0, new QTableWidgetItem(utf8(r.name)));
    day_words_->setItem(row, 1, new NumberItem(time_text(r.time), double(r.time)));
    day_words_->setItem(row, 2, new NumberItem(QString::number(r.answers), r.answers));
    day_words_->setItem(
        row, 3,
        new NumberItem(r.rating >= 1 && r.rating <= 3 ? text(*ratings[r.rating - 1]) : QString::number(r.rating),
                       r.rating));
    day_words_->setItem(
        row, 4, new QTableWidgetItem(text(r.new_word ? texts().progress_new_series : texts().progress_review_series)));
  }
  day_words_->resizeColumnsToContents();
  // The table's accessible name becomes the heading, so a screen reader names the date and the
  // count.
  day_words_->setAccessibleName(day_heading_->text());
  day_words_->show();
}

// Grabs both charts as they are drawn now and writes a PNG; false when the file cannot be written.
bool ProgressWindow::save_charts(const QString& path) { return charts_->grab().save(path, "PNG"); }

void ProgressWindow::choose_chart_file() {
  auto* dialog = new QFileDialog(this, text(texts().progress_save_charts));
  dialog->setObjectName(QStringLiteral(u"文件框_保存图表"));
  // QFileDialog::open shows the dialog window-modal and returns at once. The dialog deletes itself
  // when closed and adds ".png" when the name has no suffix.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(text(texts().progress_png_files));
  dialog->setDefaultSuffix(QStringLiteral("png"));
  dialog->selectFile(text(texts().progress_title) + QStringLiteral(".png"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<ProgressWindow> self(this);
  connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& file) {
    // A failed save shows a notice naming the file; the QPointer skips the save if the window has
    // closed.
    if (self && !self->save_charts(file)) show_notice(texts().progress_save_failed + from_qstring(file));
  });
  dialog->open();
}

}  // namespace progress
}  // namespace vd
