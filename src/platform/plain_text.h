// The learner's data as typed. Where a widget's text format is Qt::AutoText
// (labels, message boxes, tool tips), Qt takes a text that looks like HTML for
// HTML, so a meaning such as "<b>粗体</b>" or "a &amp; b" would lose its tags
// and entities. Labels and boxes are told Qt::PlainText; tool tips know no
// format, so theirs are given as rich text that shows the plain one.
#pragma once

#include <QString>

class QWidget;

namespace vd {

// A tool tip that shows `text` as typed, its line breaks kept and long lines
// wrapped; empty for the empty text (no tool tip).
QString plain_tooltip(const QString& text);

// Gives `widget` the tool tip `text` as typed. A screen reader reads it as
// the widget's description, as typed too (rather than the tool tip's markup).
void set_plain_tooltip(QWidget* widget, const QString& text);

}  // namespace vd
