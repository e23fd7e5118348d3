// The progress window (学习进度): today's figures, a year's calendar, the
// daily charts, the forecast, where the words stand and the hardest words,
// all read from the learning history. A window of its own, not modal; it
// opens at once and fills itself when a worker has read the figures.
//
//   open_progress_window([](std::vector<std::string> names) { ... });  // UI thread
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "progress/figures.h"

class QButtonGroup;
class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vd {

// Starts a drill of the given words (UTF-8 names).
using PractiseWords = std::function<void(std::vector<std::string> names_utf8)>;

// Opens the window, or raises the one that is open (UI thread). `practise`
// is what "练习这些词" does; it is kept for the calls without one.
void open_progress_window(PractiseWords practise);
// The same with the last `practise` given (none: the button stays disabled).
void open_progress_window();

// What "练习这些词" does from now on, also in a window opened without one.
void set_practise_words(PractiseWords practise);

namespace progress {

// A year's calendar: 53 weeks of seven days, one cell a day, its shade by the
// words finished. A click on a day tells which day. From the keyboard, the
// arrows move a chosen day (left and right by weeks), Enter or Space tells
// it; the accessible description reads the chosen day's counts.
class CalendarView : public QWidget {
  Q_OBJECT
 public:
  explicit CalendarView(QWidget* parent = nullptr);
  void set_figures(std::shared_ptr<const Figures> figures);
  // The day under a point of the widget; none outside the days shown.
  std::optional<int32_t> day_at(const QPoint& at) const;
  QRect cell_of(int32_t day) const;
  QString tip_of(int32_t day) const;
  int32_t chosen_day() const { return chosen_; }
  QSize sizeHint() const override;

 signals:
  void day_clicked(int32_t day);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int cell() const;
  void choose(int32_t day);
  std::shared_ptr<const Figures> figures_;
  QString summary_;
  int32_t chosen_ = 0;
};

class ProgressWindow : public QWidget {
  Q_OBJECT
 public:
  // `load` reads the figures and `load_day` one day's reviews; both run on a
  // worker thread.
  using Load = std::function<Figures()>;
  using LoadDay = std::function<std::vector<DayReview>(int32_t day)>;
  ProgressWindow(Load load, LoadDay load_day, PractiseWords practise, QWidget* parent = nullptr);

  // Reads the figures anew (off the UI thread).
  void reload();
  void set_practise(PractiseWords practise);
  bool loaded() const { return figures_ != nullptr; }
  std::shared_ptr<const Figures> figures() const { return figures_; }
  // Shows the per-day charts over the last `days` days (30, 90 or 365).
  void show_series(int32_t days);
  // Shows the reviews of one day below the calendar (read off the UI thread).
  void show_day(int32_t day);
  // The words "练习这些词" practises now: the selected hardest words, or all.
  std::vector<std::string> words_to_practise() const;
  // Writes the charts as one PNG image; false when that failed.
  bool save_charts(const QString& path);

 private:
  void show_figures(std::shared_ptr<const Figures> figures);
  void show_today();
  void show_forecast();
  void show_stand();
  void show_hard_words();
  void show_day_reviews(int32_t day, const std::vector<DayReview>& reviews);
  void choose_chart_file();

  Load load_;
  LoadDay load_day_;
  PractiseWords practise_;
  std::shared_ptr<const Figures> figures_;
  int32_t series_days_ = 30;
  int64_t generation_ = 0;  // the latest reload; an older one's figures are dropped

  QLabel* loading_;
  QLabel* finished_;
  QLabel* right_first_;
  QLabel* minutes_;
  QLabel* streak_;
  CalendarView* calendar_;
  QLabel* day_heading_;
  QTableWidget* day_words_;
  QButtonGroup* series_switch_;
  QWidget* charts_;
  QChartView* daily_chart_;
  QChartView* forecast_chart_;
  QLabel* stand_new_;
  QLabel* stand_learning_;
  QLabel* stand_mature_;
  QLabel* stand_retrievability_;
  QLabel* plan_due_;
  QLabel* plan_new_left_;
  QTableWidget* hard_words_;
  QPushButton* practise_button_;
  QPushButton* save_button_;
};

}  // namespace progress
}  // namespace vd
