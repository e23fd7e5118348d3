// What the parts of the word-book library share inside it.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "wordbook/wordbook.h"

namespace vd::wordbook::detail {

// The text of a file, told from its bytes.
struct Decoded {
  ReadError error = ReadError::kNone;
  std::string detail;
  Encoding encoding = Encoding::kUtf8;
  QString text;  // without a byte-order mark
};
Decoded decode(std::string_view bytes);

// One word as a format gives it, normalized, in UTF-8 (kept small: a file's
// rows are all held at once). A row with `why` set could not be read.
struct Row {
  std::string name;
  std::string meaning;
  int line = 0;
  SkippedLine::Why why = SkippedLine::Why::kNone;
  QString what;  // for an unreadable row: the start of its text
};

// What a format reader makes of a text.
struct Parsed {
  ReadError error = ReadError::kNone;
  std::string detail;
  Format format = Format::kCsv;
  char separator = 0;
  bool header = false;
  bool items = false;  // rows are numbered by item (JSON), not by line
  std::vector<Row> rows;
};

// A readable row of the two texts, normalized.
Row make_row(const QString& name, const QString& meaning, int line);

// Reads the text in the format its content shows.
Parsed parse(const QString& text);

// HTML as Anki keeps it in a field, reduced to text: tags dropped, <br> and
// the ends of blocks turned into "；", entities decoded, [sound:...] dropped.
QString html_to_text(const QString& html);

// Which column of a header row names the word and which the meaning; -1
// where none does.
struct HeaderColumns {
  int word = -1;
  int meaning = -1;
};
HeaderColumns header_columns(const std::vector<QString>& fields);

// Trimmed, inner white space collapsed to one space, control characters
// and zero-width marks dropped.
QString normalize(const QString& s);

// True when the name holds an ASCII letter.
bool has_letter(std::string_view utf8);
// True when the name holds anything but ASCII letters.
bool is_phrase(std::string_view utf8);

// The file's name without its folder.
std::string file_name(const std::string& path);

}  // namespace vd::wordbook::detail
