// The prompt label with the meanings word books bring: long ones, and ones
// that look like HTML. Read back as text (the label's text, what a screen
// reader reads, the tool tip) and as a picture (the letter-count line whole
// inside the label; a meaning that fits drawn exactly as a plain label draws
// it, which is how the label has always looked).
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"
#include "platform/font.h"
#include "platform/qtext.h"
#include "store/vocab_store.h"
#include "text/text.h"

namespace vd {
namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

QString shown(const QString& rich) {
  QTextDocument doc;
  doc.setHtml(rich);
  return doc.toPlainText();
}

class PromptLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    QApplication::processEvents();
  }

  // Puts a prompt on the label as the draw does: GBK, with the program's line break.
  void set_prompt(const QString& meaning, const QString& count) {
    ops.set_label(from_widget_text(meaning + u'\n' + count));
    QApplication::processEvents();
  }

  // A label as the prompt was before it fitted anything: a word-wrapping
  // QLabel in the controls' font, aligned top left, in the given format.
  std::unique_ptr<QLabel> plain_label(const QString& text, Qt::TextFormat format, QSize size) {
    auto label = std::make_unique<QLabel>(&window);
    label->setGeometry(QRect(QPoint(0, 0), size));
    label->setFont(control_font());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(format);
    label->setText(text);
    return label;
  }

  QImage picture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Whether the prompt's picture holds `count` as a plain label draws it, on
  // rows of its own inside the label.
  bool shows_count_line(const QString& count) {
    const QImage whole = picture(window.prompt);
    const int line = QFontMetrics(control_font()).height();
    const auto reference = plain_label(count, Qt::PlainText, QSize(whole.width(), line));
    const QImage alone = picture(reference.get());
    for (int top = 0; top + line <= whole.height(); ++top)
      if (whole.copy(0, top, whole.width(), line) == alone) return true;
    return false;
  }

  MainWindow window{WindowHandlers{}};
  WindowOps ops{&window};
};

TEST_F(PromptLabelTest, EveryBuiltInMeaningThatFitsLooksAsAPlainLabelDrawsIt) {
  const QJsonArray words =
      QJsonDocument::fromJson(to_qstring(Text(builtin_vocabulary())).toUtf8())["Vocabulary_database"].toArray();
  ASSERT_FALSE(words.isEmpty());
  for (const QJsonValue& w : words) {
    const QString meaning = w["Meaning"].toString();
    const QString count = q("字母数：") + QString::number(w["Name"].toString().size());
    SCOPED_TRACE(meaning.toStdString());
    set_prompt(meaning, count);
    const QString text = meaning + u'\n' + count;
    const auto before = plain_label(text, Qt::AutoText, window.prompt->size());
    // Two measures agree on what fits: the plain label's own and the prompt's.
    const bool fits = before->heightForWidth(window.prompt->width()) <= window.prompt->height();
    const PromptFit& fit = window.prompt->fit();
    EXPECT_EQ(fits, !fit.shortened && fit.pixel_size == control_font().pixelSize());
    if (fits) {
      EXPECT_EQ(picture(window.prompt), picture(before.get()));
    } else {
      // Before, the count line was cut off below the label.
      EXPECT_TRUE(shows_count_line(count));
    }
  }
}

TEST_F(PromptLabelTest, LongAndTagLikeMeaningsReadWholeAndShowTheCountLineWhole) {
  const QString senses = q("vt. 放弃；遗弃；抛弃；使屈从（于感情等）；沉溺于；n. 放任；狂热；无拘无束");
  const struct {
    const char* what;
    QString meaning;
    bool shortened;
  } cases[] = {
      {"short", q("衰退"), false},
      {"36 characters", senses, true},
      {"60 characters", (senses + q("；") + senses).left(60), true},
      {"200 characters", (senses + q("；")).repeated(6).left(200), true},
      {"a heading", q("<h1 style=\"font-size:60px\">巨大</h1><table border=1><tr><td>表</td></tr></table>"), true},
      {"bold", q("<b>粗</b>的"), false},
      {"bold, longer", q("<b>粗体</b> 的意思"), false},
      {"an image", q("<img src=\"/usr/share/pixmaps/debian-logo.png\">"), true},
      {"an entity", q("a &amp; b"), false},
      {"a lone <", q("< 小于"), false},
      {"a dictionary mark", q("<口> 嘴"), false},
  };
  const QString count = q("字母数：7");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_prompt(c.meaning, count);
    const QString whole = c.meaning + u'\n' + count;

    // As text: the label, the store's view of it, a screen reader, the tool tip.
    EXPECT_EQ(window.prompt->text(), whole);
    EXPECT_EQ(ops.label(), from_widget_text(whole));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window.prompt);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), whole);
    EXPECT_EQ(read->text(QAccessible::Description), c.meaning);
    EXPECT_EQ(shown(window.prompt->toolTip()), c.meaning);

    // As a picture.
    EXPECT_EQ(window.prompt->fit().shortened, c.shortened);
    EXPECT_TRUE(shows_count_line(count));
    if (!c.shortened && window.prompt->fit().pixel_size == control_font().pixelSize()) {
      const auto as_typed = plain_label(whole, Qt::PlainText, window.prompt->size());
      EXPECT_EQ(picture(window.prompt), picture(as_typed.get()));
    }
  }
}

TEST_F(PromptLabelTest, ThePronunciationsNoticeJoinsTheMeaningInTheToolTip) {
  const QString meaning = q("vt. 放弃；遗弃；抛弃；使屈从（于感情等）；沉溺于；n. 放任；狂热；无拘无束");
  const QString notice = q("连不上发音服务，刚才是本机合成的发音");
  set_prompt(meaning, q("字母数：7"));
  const struct {
    const char* what;
    std::function<void()> act;
    QString tip;
  } steps[] = {
      {"a notice", [&] { ops.set_label_tooltip(from_widget_text(notice)); }, meaning + u'\n' + notice},
      {"the notice taken away", [&] { ops.set_label_tooltip({}); }, meaning},
      {"a notice again", [&] { ops.set_label_tooltip(from_widget_text(notice)); }, meaning + u'\n' + notice},
      {"the next word", [&] { set_prompt(q("<b>粗</b>"), q("字母数：4")); }, q("<b>粗</b>")},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(shown(window.prompt->toolTip()), s.tip);
    EXPECT_EQ(window.prompt->accessibleDescription(), s.tip);
  }
}

}  // namespace
}  // namespace vd
