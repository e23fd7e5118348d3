// Writing the vocabulary as a word list another program (or this one) reads.
#include <filesystem>

#include "store/vocab_file.h"
#include "wordbook/internal.h"

namespace vd::wordbook {
namespace {

// A field of separated values, quoted when it holds the separator, a quote,
// a line break or white space at an end.
void put_field(std::string& out, const std::string& field, char sep) {
  const bool quote = field.find_first_of(std::string{sep, '"', '\r', '\n'}) != std::string::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void put_json_string(std::string& out, const std::string& s) {
  static const char* const kHex = "0123456789abcdef";
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

std::optional<ExportFormat> export_format_for(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == ".csv") return ExportFormat::kCsv;
  if (ext == ".tsv") return ExportFormat::kTsv;
  if (ext == ".txt") return ExportFormat::kAnki;
  if (ext == ".json") return ExportFormat::kWordBookJson;
  return std::nullopt;
}

std::string export_bytes(const std::vector<ExportWord>& words, ExportFormat format) {
  std::string out;
  out.reserve(words.size() * 48 + 64);
  switch (format) {
    case ExportFormat::kCsv:
    case ExportFormat::kTsv: {
      const char sep = format == ExportFormat::kCsv ? ',' : '\t';
      out += "\xEF\xBB\xBF";  // spreadsheet programs read the Chinese as UTF-8 only with it
      for (const char* h : {"word", "meaning", "occurrences", "attempts", "last_draw"}) {
        if (h[0] != 'w') out += sep;
        out += h;
      }
      out += "\r\n";
      for (const ExportWord& w : words) {
        put_field(out, w.name, sep);
        out += sep;
        put_field(out, w.meaning, sep);
        out += sep + int_text(w.counters.occurrences) + sep + int_text(w.counters.guesses) + sep +
               int_text(w.counters.last_time) + "\r\n";
      }
      break;
    }
    case ExportFormat::kAnki:
      out += "#separator:tab\n#html:false\n";
      for (const ExportWord& w : words) {
        put_field(out, w.name, '\t');
        out += '\t';
        put_field(out, w.meaning, '\t');
        out += '\n';
      }
      break;
    case ExportFormat::kWordBookJson:
      out += "[";
      for (std::size_t i = 0; i < words.size(); ++i) {
        out += i ? ",\n  {\"name\": " : "\n  {\"name\": ";
        put_json_string(out, words[i].name);
        out += ", \"trans\": [";
        if (!words[i].meaning.empty()) put_json_string(out, words[i].meaning);
        out += "]}";
      }
      out += words.empty() ? "]\n" : "\n]\n";
      break;
  }
  return out;
}

ExportResult export_vocabulary(const std::string& path, ExportFormat format) {
  std::vector<ExportWord> list;
  with_words([&](WordStore& store) {
    std::vector<WordText> texts = store.texts_utf8();
    const std::vector<WordCounters>& counters = store.counters();
    list.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].name.empty()) continue;  // a record made by 新建 and never filled in
      list.push_back(
          {std::move(texts[i].name), std::move(texts[i].meaning), i < counters.size() ? counters[i] : WordCounters{}});
    }
  });
  ExportResult r;
  r.path = path;
  r.words = static_cast<int32_t>(list.size());
  r.ok = vocab_file::write_atomically(path, export_bytes(list, format));
  return r;
}

}  // namespace vd::wordbook
