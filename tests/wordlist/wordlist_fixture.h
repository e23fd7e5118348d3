// A fresh vocabulary in a temporary directory and a fake main window for
// every test, plus the helpers the word-list tests share.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "core/shared_state.h"
#include "core/threads.h"
#include "platform/files.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"
#include "support/qt_wait.h"
#include "wordlist/wordlist_window.h"

namespace vd::testing {

// The program's GBK text of a UTF-8 literal.
inline Text gbk(const char* utf8) { return gbk::from_utf8(utf8); }

class WordListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    set_data_dir(dir_.path().toStdString());
    vocab_close();  // the next store call opens the vocabulary in dir_
    reset_shared_state();
    set_ui(&fake_);
  }
  void TearDown() override {
    EXPECT_TRUE(pump_until([] { return running_threads() == 0; })) << "a prompt thread is still running";
    vocab_close();
  }

  // What start-up does first: open the vocabulary (created from the built-in list).
  void open_store() { vocab_access({}); }

  static Text file_bytes() { return files::read(vocab_file_path()).value_or(""); }
  // The document in memory, serialized.
  static Text document() { return store_internals::document().to_text(); }

  QTemporaryDir dir_;
  FakeUi fake_;
};

// The word-list window open over a freshly opened built-in list.
class WordListWindowFixture : public WordListFixture {
 protected:
  void SetUp() override {
    WordListFixture::SetUp();
    open_store();
    window_ = std::make_unique<WordListWindow>();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    WordListFixture::TearDown();
  }

  // A control of the window by its name.
  template <class W = QWidget>
  W* control(const char* name) {
    W* w = window_->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QListView* list() { return control<QListView>("列表框_单词列表"); }
  // The list's rows, and the text that row `row` shows.
  int rows() { return list()->model()->rowCount(); }
  QString row_text(int row) { return list()->model()->index(row, 0).data().toString(); }

  std::unique_ptr<WordListWindow> window_;
};

}  // namespace vd::testing
