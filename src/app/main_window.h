// The main window 窗口_主 and the hidden canvas window 窗口_画板.
//
// The window knows nothing of the drill: what its events do is given to it as
// handlers, and other threads reach its controls through WindowOps (below),
// which runs every operation on the UI thread.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/prompt_label.h"
#include "core/ui.h"

namespace vd {

struct WindowHandlers {
  std::function<void()> created;                                // once, when first shown
  std::function<void(int kind)> tray_event;                     // 1 click, 2 double-click, 3 right click
  std::function<void()> destroyed;                              // the window is being closed
  std::function<void(int key, int modifiers)> answer_key_down;  // 1 Ctrl, 2 Shift, 4 Alt
  std::function<void()> label_double_clicked;
  std::function<void()> label_right_released;
  std::function<void()> nonstop_clicked;
  std::function<void()> info_clicked;
  std::function<void(const std::vector<std::string>& files)> files_dropped;  // local files dropped on the window
  // The entries of the window's context menu (a right click outside its
  // controls, or on 按钮_信息) and of the tray icon's.
  std::function<void()> open_plan;      // 学习计划…
  std::function<void()> open_progress;  // 学习进度…
  std::function<void()> error_drill;    // 错词练习
};

// The program's icon: a dark capital letter on a mottled pink-brown square.
QIcon program_icon();
QImage program_icon_image();  // 256 x 256

class CanvasWindow : public QWidget {
 public:
  CanvasWindow();
  QWidget* canvas;  // 画板1
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(WindowHandlers handlers);
  ~MainWindow() override;

  // The client area: the controls' coordinates are relative to it. With a
  // fixed single frame (3 px sides, 23 px title bar) the window is 459 x 197;
  // the window manager draws the frame it likes around it.
  static constexpr int kClientWidth = 453;
  static constexpr int kClientHeight = 168;

  QPlainTextEdit* result_box;  // 编辑框_结果
  PromptLabel* prompt;         // 标签1
  QCheckBox* nonstop_box;      // 选择框_加班
  QComboBox* difficulty;       // 组合框_难度
  QPushButton* info_button;    // 按钮_信息
  QPlainTextEdit* answer_box;  // 编辑框1

  void set_topmost(bool on);
  bool topmost() const;
  void tray_put(const QString& tooltip);
  void tray_remove();
  bool tray_shown() const;
  QWidget* tray_stand_in() const { return stand_in_.get(); }
  void set_handlers(WindowHandlers h) { handlers_ = std::move(h); }
  // Closes for good: runs the destroyed handler (tests may call it directly).
  void handle_destroy();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void on_tray_activated(QSystemTrayIcon::ActivationReason reason);
  WindowHandlers handlers_;
  bool created_ = false;
  bool destroying_ = false;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<QWidget> stand_in_;  // used when the desktop has no notification area
  QMenu* menu_;                        // 菜单_主窗口
  std::unique_ptr<QMenu> tray_menu_;   // the icon's context menu: the same entries
  QMenu* tray_menu();
};

// MainWindowOps over the real window: each call runs on the UI thread.
class WindowOps : public MainWindowOps {
 public:
  explicit WindowOps(MainWindow* w) : w_(w) {}
  void set_result_text(const Text& text) override;
  void append_result(const Text& text) override;
  Text result_text() override;
  Text answer_text() override;
  void set_answer_text(const Text& text) override;
  void focus_answer() override;
  void set_label(const Text& caption) override;
  Text label() override;
  void set_label_tooltip(const Text& tip) override;
  int difficulty_index() override;
  bool nonstop_checked() override;
  void set_nonstop_caption(const Text& caption) override;
  void set_window_visible(bool visible) override;
  bool window_visible() override;
  void set_topmost(bool on) override;
  bool topmost() override;
  void tray_put(const Text& tooltip) override;
  void tray_remove() override;
  bool tray_shown() override;
  void dispatch_events(int ms) override;
  Answer message_box(const Text& text, Buttons buttons, const Text& title, CancelToken* cancel) override;
  void notify(const Text& text, const Text& title) override;

 private:
  MainWindow* w_;
};

// Line breaks: the program's texts use "\r\n"; the widgets use "\n".
QString to_widget_text(const Text& t);
Text from_widget_text(const QString& s);

}  // namespace vd
