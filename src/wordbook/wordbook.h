// Word books in and out: reading a learner's own word lists (CSV/TSV, Anki's
// plain-text export, word-book JSON, KDE kvtml 2.0) in whatever encoding they
// come, planning their merge into the vocabulary, applying a plan as one
// piece of store work with one save, and exporting the vocabulary. Qt Core
// only: the window and the command line are built on top of it.
//
// Every string here is UTF-8 (paths as the file system takes them, words and
// meanings with every character kept, messages ready to show).
//
//   ImportPlan plan = plan_import({"/home/me/cet4.csv"});
//   if (!plan.ok) { show(plan_error_text(plan, lang)); return; }
//   show(plan_summary(plan, lang));                    // the preview
//   ImportResult done = apply_import(plan, /*replace_differing=*/false);
//   show(result_summary(done, lang));
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/word_store.h"

namespace vd::wordbook {

// ------------------------------------------------------------------ reading

// What a file holds, told by its content (never by its name).
enum class Format {
  kCsv,           // comma- or semicolon-separated values (RFC 4180 quoting)
  kTsv,           // tab-separated values
  kAnki,          // Anki's plain-text export ("#separator:", "#html:", ... header lines)
  kWordBookJson,  // [{"name": "...", "trans": ["...", ...]}, ...]
  kKvtml,         // KDE kvtml 2.0
  kLines,         // a plain list: a word (and its meaning) on each line, no separator
};

enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be, kGb18030 };

// Why a file was refused as a whole (nothing of it is imported).
enum class ReadError {
  kNone,
  kCannotOpen,       // missing, a directory, or not readable
  kTooLarge,         // more than kMaxFileBytes
  kTooManyLines,     // more than kMaxLines lines
  kBinary,           // holds zero bytes (an image, an archive, random bytes)
  kUnknownEncoding,  // not UTF-8, not UTF-16 with a byte-order mark, not GBK/GB18030
  kBadJson,          // starts like JSON but is not JSON
  kJsonShape,        // JSON, but not an array of {"name", "trans"} objects
  kBadXml,           // starts like XML but is not well-formed
  kNotKvtml,         // XML of another kind (or a kvtml version other than 2)
  kNoWords,          // nothing in it could be taken as a word
};

inline constexpr std::int64_t kMaxFileBytes = 64ll << 20;
inline constexpr std::int64_t kMaxLines = 1000000;

// One word as read: trimmed, inner white space collapsed to one space.
struct Entry {
  std::string name;
  std::string meaning;  // may be empty
  int line = 0;         // 1-based: the line it starts on (JSON: the item's number)
};

enum class SkipReason {
  kDuplicate,   // the same name came earlier (in this file or an earlier one): the first wins
  kEmptyName,   // a line with no word in its word column
  kNoLetter,    // a name without a single letter (A-Z, a-z): it could never be answered
  kUnreadable,  // the line could not be read, or its name is no English word or phrase (`why` says which)
};

struct SkippedLine {
  std::string file;   // the file's name, without its folder
  int line = 0;       // 1-based line (JSON: item number, see `item`)
  bool item = false;  // `line` counts the items of a JSON array, not lines
  SkipReason reason = SkipReason::kUnreadable;
  // Why a line was unreadable (kNone for the other reasons).
  enum class Why { kNone, kUnclosedQuote, kTooLong, kNotAnObject, kNoName, kNotAWord } why = Why::kNone;
  std::string detail;  // the name concerned, or the start of the line that could not be read
};

struct FileRead {
  std::string path;
  ReadError error = ReadError::kNone;
  std::string error_detail;  // more about the error (a parser's message, the detector's guess), may be empty
  Format format = Format::kCsv;
  Encoding encoding = Encoding::kUtf8;
  char separator = 0;          // CSV, TSV and Anki: the field separator
  bool header = false;         // CSV/TSV: the first row named the columns and was skipped
  std::vector<Entry> entries;  // in file order, duplicates and bad names already left out
  std::vector<SkippedLine> skipped;
  int empty_meanings = 0;  // entries whose meaning is empty

  bool ok() const { return error == ReadError::kNone; }
};

// Reads and normalizes one word list. Never throws; a refused file has
// error != kNone and no entries.
FileRead read_file(const std::string& path);
// The same for bytes already in memory; `path` only names them in messages.
FileRead read_bytes(std::string_view bytes, const std::string& path);

// ----------------------------------------------------------------- planning

// A word of the import that is already in the vocabulary (same Name, exact).
struct KnownWord {
  int32_t index = 0;  // its record
  std::string name;
  std::string current;   // the meaning it has
  std::string incoming;  // the meaning the file gives
};

struct NewWord {
  std::string name;
  std::string meaning;
  std::string file;  // where it came from, without the folder
  int line = 0;
};

// What an import of one or more files would do to the vocabulary: the
// preview's numbers and lists. Nothing has changed yet.
struct ImportPlan {
  std::vector<FileRead> files;  // every file as read, in the order given
  bool ok = false;              // every file was read; otherwise nothing may be applied

  std::vector<NewWord> new_words;    // appended at the end, in file order, every counter 0
  std::vector<KnownWord> unchanged;  // already there with the same meaning (or the file gives none)
  std::vector<KnownWord> filled;     // already there with an empty meaning: the file's is filled in
  std::vector<KnownWord> differing;  // already there with another meaning: kept unless replaced
  std::vector<std::string> phrases;  // new names that hold more than letters ("ice cream")
  std::vector<SkippedLine> skipped;  // every skipped line of every file, in file order
  int empty_meanings = 0;            // new words without a meaning
  int32_t vocabulary_size = 0;       // records when planned

  // Words the file gives that are already there, however their meaning compares.
  std::size_t known() const { return unchanged.size() + filled.size() + differing.size(); }
};

// How many skipped lines a preview lists (the rest are only counted).
inline constexpr std::size_t kSkippedShown = 20;

// Reads the files and plans their import against the vocabulary as it is now.
ImportPlan plan_import(const std::vector<std::string>& paths);
// Plans files already read against the given records (no store involved).
ImportPlan plan_against(std::vector<FileRead> files, const std::vector<WordText>& vocabulary);

// ----------------------------------------------------------------- applying

struct ImportResult {
  bool ok = false;       // applied in memory and saved
  bool applied = false;  // the vocabulary in memory holds the import
  bool saved = false;    // ... and the file holds it too
  int added = 0;
  int filled = 0;
  int replaced = 0;
  int32_t vocabulary_size = 0;  // records afterwards
  std::string backup;           // the copy made before the save (empty when there was no file yet)
  enum class Failure {
    kNone,
    kPlanNotOk,     // a file of the plan was refused: nothing was changed
    kBackupFailed,  // the file could not be copied into the backup folder: nothing was changed
    kSaveFailed,    // applied in memory, but the file could not be written (the next save tries again)
  };
  Failure failure = Failure::kNone;
};

// Applies the plan to the vocabulary as it is at this moment (the merge is
// made again under the store's lock, so a word added since the plan was made
// is not added twice): one piece of store work in memory, a backup of the
// file, then one atomic save. With replace_differing, the meanings that
// differ are replaced by the file's.
ImportResult apply_import(const ImportPlan& plan, bool replace_differing);

// ----------------------------------------------------------------- exporting

enum class ExportFormat {
  kCsv,           // UTF-8 with BOM, header word,meaning,occurrences,attempts,last_draw
  kTsv,           // the same columns separated by tabs
  kAnki,          // Anki text: #separator:tab, #html:false, word<TAB>meaning
  kWordBookJson,  // [{"name":"...","trans":["..."]}]
};

// By the path's extension: .csv, .tsv, .txt (Anki), .json; nothing for any other.
std::optional<ExportFormat> export_format_for(const std::string& path);

struct ExportWord {
  std::string name;
  std::string meaning;
  WordCounters counters;
};

// The bytes of an export of these words.
std::string export_bytes(const std::vector<ExportWord>& words, ExportFormat format);

struct ExportResult {
  bool ok = false;
  int32_t words = 0;
  std::string path;
};

// Writes the whole vocabulary to path (atomically).
ExportResult export_vocabulary(const std::string& path, ExportFormat format);

// ------------------------------------------------------------------- texts

enum class Language { kChinese, kEnglish };

// English when LC_ALL / LC_MESSAGES / LANG (the first that is set) is C,
// POSIX or en*, Chinese otherwise.
Language language_from_environment();

std::string format_name(Format format, Language lang);
std::string encoding_name(Encoding encoding, Language lang);
std::string reason_text(SkipReason reason, Language lang);
// "cet4.csv: 不是单词表：…" — names the file and says what is wrong.
std::string read_error_text(const FileRead& file, Language lang);
// Every refused file of the plan, one per line (empty when the plan is ok).
std::string plan_error_text(const ImportPlan& plan, Language lang);
// The preview: per file its format and encoding, then the numbers (new words,
// already there, meanings to fill, meanings that differ, phrases, words
// without a meaning, skipped lines) and the first kSkippedShown skipped lines
// with their line numbers and reasons.
std::string plan_summary(const ImportPlan& plan, Language lang);
std::string result_summary(const ImportResult& result, Language lang);
std::string export_summary(const ExportResult& result, Language lang);

}  // namespace vd::wordbook
