// The texts that tell a learner what a file is, what an import would do and
// what it did.
#include <cstdlib>

#include "text/texts.h"
#include "wordbook/internal.h"

namespace vd::wordbook {
namespace {

const WordbookTexts& t(Language lang) { return wordbook_texts(lang == Language::kEnglish); }

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string why_text(SkippedLine::Why why, Language lang) {
  switch (why) {
    case SkippedLine::Why::kUnclosedQuote:
      return t(lang).unclosed_quote;
    case SkippedLine::Why::kTooLong:
      return t(lang).too_long;
    case SkippedLine::Why::kNotAnObject:
      return t(lang).not_an_object;
    case SkippedLine::Why::kNoName:
      return t(lang).no_name;
    case SkippedLine::Why::kNotAWord:
      return t(lang).not_a_word;
    case SkippedLine::Why::kNone:
      break;
  }
  return {};
}

std::string skipped_text(const SkippedLine& s, Language lang) {
  std::string reason = reason_text(s.reason, lang);
  if (s.why != SkippedLine::Why::kNone) reason += (lang == Language::kEnglish ? ": " : "：") + why_text(s.why, lang);
  return q(s.item ? t(lang).skipped_item : t(lang).skipped_line)
      .arg(q(s.file))
      .arg(s.line)
      .arg(q(reason), q(s.detail))
      .toStdString();
}

void line(std::string& out, const char* label, std::size_t n) {
  out += label;
  out += std::to_string(n);
  out += '\n';
}

}  // namespace

Language language_from_environment() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    const std::string value = v;
    if (value == "C" || value == "POSIX" || value.rfind("C.", 0) == 0 || value.rfind("en", 0) == 0) {
      return Language::kEnglish;
    }
    return Language::kChinese;
  }
  return Language::kChinese;
}

std::string format_name(Format format, Language lang) {
  switch (format) {
    case Format::kCsv:
      return t(lang).csv;
    case Format::kTsv:
      return t(lang).tsv;
    case Format::kAnki:
      return t(lang).anki;
    case Format::kWordBookJson:
      return t(lang).word_book_json;
    case Format::kKvtml:
      return t(lang).kvtml;
    case Format::kLines:
      return t(lang).lines;
  }
  return {};
}

std::string encoding_name(Encoding encoding, Language lang) {
  switch (encoding) {
    case Encoding::kUtf8:
      return t(lang).utf8;
    case Encoding::kUtf8Bom:
      return t(lang).utf8_bom;
    case Encoding::kUtf16Le:
      return t(lang).utf16_le;
    case Encoding::kUtf16Be:
      return t(lang).utf16_be;
    case Encoding::kGb18030:
      return t(lang).gb18030;
  }
  return {};
}

std::string reason_text(SkipReason reason, Language lang) {
  switch (reason) {
    case SkipReason::kDuplicate:
      return t(lang).duplicate;
    case SkipReason::kEmptyName:
      return t(lang).empty_name;
    case SkipReason::kNoLetter:
      return t(lang).no_letter;
    case SkipReason::kUnreadable:
      return t(lang).unreadable;
  }
  return {};
}

std::string read_error_text(const FileRead& file, Language lang) {
  const WordbookTexts& x = t(lang);
  QString what;
  switch (file.error) {
    case ReadError::kNone:
      return {};
    case ReadError::kCannotOpen:
      what = q(x.cannot_open);
      break;
    case ReadError::kTooLarge:
      what = q(x.too_large).arg(kMaxFileBytes >> 20);
      break;
    case ReadError::kTooManyLines:
      what = q(x.too_many_lines).arg(kMaxLines);
      break;
    case ReadError::kBinary:
      what = q(x.binary);
      break;
    case ReadError::kUnknownEncoding:
      what = q(x.unknown_encoding);
      break;
    case ReadError::kBadJson:
      what = q(x.bad_json);
      break;
    case ReadError::kJsonShape:
      what = q(x.json_shape);
      break;
    case ReadError::kBadXml:
      what = q(x.bad_xml);
      break;
    case ReadError::kNotKvtml:
      what = q(x.not_kvtml);
      break;
    case ReadError::kNoWords:
      what = q(x.no_words);
      break;
  }
  if (!file.error_detail.empty() && file.error != ReadError::kUnknownEncoding) {
    what += lang == Language::kEnglish ? QStringLiteral(" (") : QStringLiteral(u"（");
    what += q(file.error_detail);
    what += lang == Language::kEnglish ? QStringLiteral(")") : QStringLiteral(u"）");
  }
  std::string text = q(x.refused).arg(q(file.path), what).toStdString();
  // A file refused for want of words still tells what was wrong with its lines.
  for (std::size_t i = 0; i < file.skipped.size() && i < kSkippedShown; ++i) {
    text += "\n  " + skipped_text(file.skipped[i], lang);
  }
  return text;
}

std::string plan_error_text(const ImportPlan& plan, Language lang) {
  if (plan.files.empty()) return t(lang).nothing_read;
  std::string out;
  for (const FileRead& f : plan.files) {
    if (f.ok()) continue;
    if (!out.empty()) out += '\n';
    out += read_error_text(f, lang);
  }
  return out;
}

std::string plan_summary(const ImportPlan& plan, Language lang) {
  if (!plan.ok) return plan_error_text(plan, lang);
  const WordbookTexts& x = t(lang);
  std::string out;
  for (const FileRead& f : plan.files) {
    out += q(x.file_line)
               .arg(q(f.path), q(format_name(f.format, lang)), q(encoding_name(f.encoding, lang)))
               .arg(f.entries.size())
               .toStdString();
    out += '\n';
  }
  line(out, x.new_words, plan.new_words.size());
  line(out, x.known_words, plan.known());
  line(out, x.filled_meanings, plan.filled.size());
  line(out, x.differing_meanings, plan.differing.size());
  line(out, x.phrases, plan.phrases.size());
  line(out, x.empty_meanings, static_cast<std::size_t>(plan.empty_meanings));
  line(out, x.skipped_lines, plan.skipped.size());
  for (std::size_t i = 0; i < plan.skipped.size() && i < kSkippedShown; ++i) {
    out += "  " + skipped_text(plan.skipped[i], lang) + "\n";
  }
  if (plan.skipped.size() > kSkippedShown) {
    out += "  " + q(x.more_skipped).arg(plan.skipped.size() - kSkippedShown).toStdString() + "\n";
  }
  return out;
}

std::string result_summary(const ImportResult& r, Language lang) {
  const WordbookTexts& x = t(lang);
  switch (r.failure) {
    case ImportResult::Failure::kPlanNotOk:
      return x.plan_refused;
    case ImportResult::Failure::kBackupFailed:
      return x.backup_failed;
    case ImportResult::Failure::kSaveFailed:
    case ImportResult::Failure::kNone:
      break;
  }
  if (!r.applied) return x.nothing_to_change;
  std::string out = q(x.imported).arg(r.added).arg(r.filled).arg(r.replaced).arg(r.vocabulary_size).toStdString();
  if (!r.backup.empty()) out += "\n" + q(x.backup_made).arg(q(r.backup)).toStdString();
  if (r.failure == ImportResult::Failure::kSaveFailed) {
    out += "\n" + q(x.save_failed).arg(q(vocab_file_path())).toStdString();
  }
  return out;
}

std::string export_summary(const ExportResult& r, Language lang) {
  const WordbookTexts& x = t(lang);
  if (!r.ok) return q(x.export_failed).arg(q(r.path)).toStdString();
  return q(x.exported).arg(r.words).arg(q(r.path)).toStdString();
}

}  // namespace vd::wordbook
