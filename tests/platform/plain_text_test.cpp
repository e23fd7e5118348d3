// The learner's texts as typed: in tool tips and in the program's message
// boxes, a meaning that looks like HTML keeps its tags, entities and line
// breaks.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/threads.h"
#include "platform/message_box.h"
#include "platform/plain_text.h"
#include "platform/qtext.h"
#include "support/qt_wait.h"
#include "text/text.h"

namespace vd {
namespace {

using testing::pump_until;

// Texts that Qt would take for HTML, or whose entities it would read.
const char* const kTagLike[] = {
    "<h1 style=\"font-size:60px\">巨大</h1><table border=1><tr><td>表</td></tr></table>",
    "<b>粗体</b> 的意思",
    "<img src=\"/usr/share/pixmaps/debian-logo.png\">图",
    "a &amp; b &lt;c&gt;",
    "<",
    "<口> 嘴",
    "<i>adj.</i> 大的\n第二行",
    "a  b\tc",
};

// What a rich text shows, as plain text.
QString shown(const QString& rich) {
  QTextDocument doc;
  doc.setHtml(rich);
  return doc.toPlainText();
}

TEST(PlainTooltipTest, ShowsTheTextAsTyped) {
  for (const char* utf8 : kTagLike) {
    const QString text = QString::fromUtf8(utf8);
    SCOPED_TRACE(utf8);
    const QString tip = plain_tooltip(text);
    // A tool tip is rich text exactly when it looks like it: ours always does,
    // so Qt never guesses from the learner's text.
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    QString expected = text;
    expected.replace(QStringLiteral("  "), QStringLiteral(" ")).replace(u'\t', u' ');  // HTML's white space
    EXPECT_EQ(shown(tip), expected);
  }
  EXPECT_TRUE(plain_tooltip({}).isEmpty());
}

TEST(PlainTooltipTest, AScreenReaderReadsTheTextNotTheMarkup) {
  QWidget w;
  const QString text = QString::fromUtf8("<b>粗体</b> &amp;\n次行");
  set_plain_tooltip(&w, text);
  EXPECT_EQ(shown(w.toolTip()), text);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&w);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Description), text);
}

QMessageBox* open_box() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

TEST(PlainBoxTest, ABoxShowsItsTextAsTypedWithItsLineBreaks) {
  for (const char* utf8 : kTagLike) {
    SCOPED_TRACE(utf8);
    // As the boxes are given their texts: GBK, with the program's line breaks.
    Text text = gbk::from_utf8(utf8);
    for (std::size_t at = text.find('\n'); at != Text::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    show_notice(text);
    ASSERT_TRUE(pump_until([] { return open_box() != nullptr; }));
    QMessageBox* box = open_box();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().remove(u'\r'), QString::fromUtf8(utf8));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name).remove(u'\r'), QString::fromUtf8(utf8));
    box->close();
    ASSERT_TRUE(pump_until([] { return open_box() == nullptr; }));
  }
}

}  // namespace
}  // namespace vd
