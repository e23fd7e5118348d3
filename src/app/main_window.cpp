#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/qtext.h"
#include "platform/ui_thread.h"
#include "text/texts.h"
#include "wordlist/file_drop.h"

namespace vd {
namespace {

// Stands in for the notification-area icon on desktops without one: a small
// window with the icon and its tool tip; a double-click acts as on the icon.
class TrayStandIn : public QWidget {
 public:
  explicit TrayStandIn(std::function<void(int)> on_event)
      : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), on_event_(std::move(on_event)) {
    setObjectName(QStringLiteral("vd_tray_stand_in"));
    setWindowTitle(to_qstring(texts().program_name));
    setFixedSize(64, 64);
    icon_ = program_icon_image().scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, icon_);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) on_event_(2);
  }
  void mouseReleaseEvent(QMouseEvent* e) override { on_event_(e->button() == Qt::RightButton ? 3 : 1); }
  // Closing it would leave no way back before the rest ends: it brings the
  // window back, as a double-click does.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    on_event_(2);
  }

 private:
  std::function<void(int)> on_event_;
  QImage icon_;
};

int modifier_state(Qt::KeyboardModifiers m) {
  int s = 0;
  if (m & Qt::ControlModifier) s |= 1;
  if (m & Qt::ShiftModifier) s |= 2;
  if (m & Qt::AltModifier) s |= 4;
  return s;
}

}  // namespace

QString to_widget_text(const Text& t) {
  QString s = to_qstring(t);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

Text from_widget_text(const QString& s) {
  QString t = s;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar('\n'), QStringLiteral("\r\n"));
  return from_qstring(t);
}

QImage program_icon_image() {
  QImage img(256, 256, QImage::Format_ARGB32);
  // A pink-brown square, mottled by a fixed pattern of soft blots.
  img.fill(QColor(196, 140, 132));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRandomGenerator rng(20200720);
  for (int i = 0; i < 260; ++i) {
    int x = static_cast<int>(rng.bounded(256)), y = static_cast<int>(rng.bounded(256));
    int r = 6 + static_cast<int>(rng.bounded(22));
    int shade = static_cast<int>(rng.bounded(60)) - 30;
    QColor c(std::clamp(196 + shade, 0, 255), std::clamp(140 + shade, 0, 255), std::clamp(128 + shade / 2, 0, 255), 90);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPoint(x, y), r, r);
  }
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(190);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(48, 28, 30));
  p.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QStringLiteral("M"));
  p.end();
  return img;
}

QIcon program_icon() { return QIcon(QPixmap::fromImage(program_icon_image())); }

CanvasWindow::CanvasWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("窗口_画板"));
  resize(380, 250);
  canvas = new QWidget(this);
  canvas->setObjectName(QStringLiteral("画板1"));
  canvas->setGeometry(8, 8, 304, 0);
}

MainWindow::MainWindow(WindowHandlers handlers)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                           Qt::WindowStaysOnTopHint),
      handlers_(std::move(handlers)) {
  setObjectName(QStringLiteral("窗口_主"));
  setWindowTitle(to_qstring(texts().window_title));
  setWindowIcon(program_icon());
  setFixedSize(kClientWidth, kClientHeight);

  result_box = new QPlainTextEdit(this);
  result_box->setObjectName(QStringLiteral("编辑框_结果"));
  result_box->setGeometry(8, 8, 320, 152);
  result_box->setReadOnly(true);
  result_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  result_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  prompt = new PromptLabel(this, &handlers_.label_double_clicked, &handlers_.label_right_released);
  prompt->setObjectName(QStringLiteral("标签1"));
  prompt->setGeometry(336, 16, 112, 40);
  prompt->setText(to_qstring(texts().label_placeholder));
  prompt->setWordWrap(true);
  prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  nonstop_box = new QCheckBox(to_qstring(texts().nonstop_caption), this);
  nonstop_box->setObjectName(QStringLiteral("选择框_加班"));
  nonstop_box->setGeometry(336, 64, 104, 32);
  connect(nonstop_box, &QCheckBox::clicked, this, [this] {
    if (handlers_.nonstop_clicked) handlers_.nonstop_clicked();
  });

  difficulty = new QComboBox(this);
  difficulty->setObjectName(QStringLiteral("组合框_难度"));
  difficulty->setGeometry(336, 96, 76, 20);
  difficulty->setEditable(false);
  difficulty->addItems(
      {QStringLiteral("Easy"), QStringLiteral("Normal"), QStringLiteral("Hard"), QStringLiteral("Lunatic")});
  difficulty->setCurrentIndex(0);

  info_button = new QPushButton(to_qstring(texts().info_caption), this);
  info_button->setObjectName(QStringLiteral("按钮_信息"));
  info_button->setGeometry(416, 96, 32, 24);
  connect(info_button, &QPushButton::clicked, this, [this] {
    if (handlers_.info_clicked) handlers_.info_clicked();
  });

  answer_box = new QPlainTextEdit(this);
  answer_box->setObjectName(QStringLiteral("编辑框1"));
  answer_box->setGeometry(336, 120, 112, 40);
  answer_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  answer_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  answer_box->installEventFilter(this);

  for (QWidget* c :
       std::initializer_list<QWidget*>{result_box, prompt, nonstop_box, difficulty, info_button, answer_box})
    c->setFont(control_font());
  // The window's context menu opens outside the controls and on the info
  // button; the label's right click stays the pronunciation's, and the boxes
  // keep their own menus.
  for (QWidget* c : std::initializer_list<QWidget*>{prompt, nonstop_box, difficulty})
    c->setContextMenuPolicy(Qt::PreventContextMenu);

  accept_file_drops(this, [this](const std::vector<std::string>& files) {
    if (handlers_.files_dropped) handlers_.files_dropped(files);
  });

  // A right click on the window outside its controls, or on 信息, opens the
  // window's menu; the other controls keep their own right click. The tray
  // icon's menu (during a rest) holds the same entries.
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral(u"菜单_主窗口"));
  auto add = [this](const Text& caption, const char16_t* name, std::function<void()> WindowHandlers::*handler) {
    QAction* action = menu_->addAction(to_qstring(caption));
    action->setObjectName(QString::fromUtf16(name));
    connect(action, &QAction::triggered, this, [this, handler] {
      if (handlers_.*handler) (handlers_.*handler)();
    });
  };
  add(texts().plan_action, u"菜单项_学习计划", &WindowHandlers::open_plan);
  add(texts().progress_action, u"菜单项_学习进度", &WindowHandlers::open_progress);
  add(texts().error_drill_action, u"菜单项_错词练习", &WindowHandlers::error_drill);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QWidget* under = childAt(at);
    if (under == nullptr || under == info_button) menu_->popup(mapToGlobal(at));
  });

  // Centred on the screen.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = s->availableGeometry();
    move(r.center() - QPoint(459 / 2, 197 / 2));
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!created_) {
    created_ = true;
    if (handlers_.created) handlers_.created();
  }
}

QMenu* MainWindow::tray_menu() {
  if (!tray_menu_) {
    tray_menu_ = std::make_unique<QMenu>();
    tray_menu_->setObjectName(QStringLiteral("vd_tray_menu"));
    tray_menu_->addActions(menu_->actions());
  }
  return tray_menu_.get();
}

void MainWindow::handle_destroy() {
  if (destroying_) return;
  destroying_ = true;
  if (handlers_.destroyed) handlers_.destroyed();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  handle_destroy();
  QWidget::closeEvent(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == answer_box && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    int code = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ? 13 : k->key();
    if (handlers_.answer_key_down) handlers_.answer_key_down(code, modifier_state(k->modifiers()));
    // The key goes on to the box's own handling.
  }
  return QWidget::eventFilter(watched, e);
}

void MainWindow::set_topmost(bool on) {
  if (topmost() == on) return;
  bool visible = isVisible();
  QPoint p = pos();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides the window on most platforms
  if (visible) {
    move(p);
    show();
  }
}

bool MainWindow::topmost() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void MainWindow::on_tray_activated(QSystemTrayIcon::ActivationReason reason) {
  int kind = reason == QSystemTrayIcon::DoubleClick ? 2 : reason == QSystemTrayIcon::Context ? 3 : 1;
  if (handlers_.tray_event) handlers_.tray_event(kind);
}

void MainWindow::tray_put(const QString& tooltip) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!tray_) {
      tray_ = std::make_unique<QSystemTrayIcon>(program_icon());
      connect(tray_.get(), &QSystemTrayIcon::activated, this, &MainWindow::on_tray_activated);
      tray_->setContextMenu(tray_menu());
    }
    tray_->setToolTip(tooltip);
    tray_->show();
    return;
  }
  if (!stand_in_) {
    stand_in_ = std::make_unique<TrayStandIn>([this](int kind) {
      if (handlers_.tray_event) handlers_.tray_event(kind);
      if (kind == 3) tray_menu()->popup(QCursor::pos());
    });
  }
  stand_in_->setToolTip(tooltip);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = s->availableGeometry();
    stand_in_->move(r.right() - 80, r.bottom() - 80);
  }
  stand_in_->show();
}

void MainWindow::tray_remove() {
  if (tray_) tray_->hide();
  if (stand_in_) stand_in_->hide();
}

bool MainWindow::tray_shown() const { return (tray_ && tray_->isVisible()) || (stand_in_ && stand_in_->isVisible()); }

// ---- WindowOps ----

void WindowOps::set_result_text(const Text& text) {
  run_on_ui([&] { w_->result_box->setPlainText(to_widget_text(text)); });
}

void WindowOps::append_result(const Text& text) {
  run_on_ui([&] {
    QPlainTextEdit* box = w_->result_box;
    QTextCursor c = box->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(to_widget_text(text));
    box->setTextCursor(c);
    box->ensureCursorVisible();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
  });
}

Text WindowOps::result_text() {
  return call_on_ui([&] { return from_widget_text(w_->result_box->toPlainText()); });
}
Text WindowOps::answer_text() {
  return call_on_ui([&] { return from_widget_text(w_->answer_box->toPlainText()); });
}
void WindowOps::set_answer_text(const Text& text) {
  run_on_ui([&] { w_->answer_box->setPlainText(to_widget_text(text)); });
}
void WindowOps::focus_answer() {
  run_on_ui([&] { w_->answer_box->setFocus(Qt::OtherFocusReason); });
}
void WindowOps::set_label(const Text& caption) {
  run_on_ui([&] {
    w_->prompt->set_prompt(to_widget_text(caption));
    w_->prompt->set_notice({});  // a notice about the previous word's pronunciation goes with it
  });
}
Text WindowOps::label() {
  return call_on_ui([&] { return from_widget_text(w_->prompt->text()); });
}
void WindowOps::set_label_tooltip(const Text& tip) {
  run_on_ui([&] { w_->prompt->set_notice(to_widget_text(tip)); });
}
int WindowOps::difficulty_index() {
  return call_on_ui([&] { return w_->difficulty->currentIndex(); });
}
bool WindowOps::nonstop_checked() {
  return call_on_ui([&] { return w_->nonstop_box->isChecked(); });
}
void WindowOps::set_nonstop_caption(const Text& caption) {
  run_on_ui([&] { w_->nonstop_box->setText(to_widget_text(caption)); });
}
void WindowOps::set_window_visible(bool visible) {
  run_on_ui([&] {
    if (visible) {
      w_->show();
      w_->raise();
      w_->activateWindow();
    } else {
      w_->hide();
    }
  });
}
bool WindowOps::window_visible() {
  return call_on_ui([&] { return w_->isVisible(); });
}
void WindowOps::set_topmost(bool on) {
  run_on_ui([&] { w_->set_topmost(on); });
}
bool WindowOps::topmost() {
  return call_on_ui([&] { return w_->topmost(); });
}
void WindowOps::tray_put(const Text& tooltip) {
  run_on_ui([&] { w_->tray_put(to_widget_text(tooltip)); });
}
void WindowOps::tray_remove() {
  run_on_ui([&] { w_->tray_remove(); });
}
bool WindowOps::tray_shown() {
  return call_on_ui([&] { return w_->tray_shown(); });
}
void WindowOps::dispatch_events(int ms) {
  run_on_ui([&] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() <= ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  });
}
Answer WindowOps::message_box(const Text& text, Buttons buttons, const Text& title, CancelToken* cancel) {
  return show_message_box(text, buttons, title, cancel);
}
void WindowOps::notify(const Text& text, const Text& title) { show_notice(text, title); }

}  // namespace vd
