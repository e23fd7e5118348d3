// A fresh vocabulary in a temporary directory and a fake main window for
// every test, plus the helpers the word-list tests share.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "core/shared_state.h"
#include "core/threads.h"
#include "platform/files.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"
#include "support/qt_wait.h"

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

}  // namespace vd::testing
