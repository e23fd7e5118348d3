#include "wordbook/wordbook.h"

namespace vd::wordbook {

FileRead read_file(const std::string& path) {
  FileRead r;
  r.path = path;
  r.error = ReadError::kCannotOpen;
  return r;
}

FileRead read_bytes(std::string_view, const std::string& path) {
  FileRead r;
  r.path = path;
  r.error = ReadError::kNoWords;
  return r;
}

ImportPlan plan_import(const std::vector<std::string>&) { return {}; }
ImportPlan plan_against(std::vector<FileRead> files, const std::vector<WordText>&) {
  ImportPlan plan;
  plan.files = std::move(files);
  return plan;
}

ImportResult apply_import(const ImportPlan&, bool) {
  ImportResult r;
  r.failure = ImportResult::Failure::kPlanNotOk;
  return r;
}

std::optional<ExportFormat> export_format_for(const std::string&) { return std::nullopt; }
std::string export_bytes(const std::vector<ExportWord>&, ExportFormat) { return {}; }
ExportResult export_vocabulary(const std::string& path, ExportFormat) { return {false, 0, path}; }

Language language_from_environment() { return Language::kChinese; }
std::string format_name(Format, Language) { return {}; }
std::string encoding_name(Encoding, Language) { return {}; }
std::string reason_text(SkipReason, Language) { return {}; }
std::string read_error_text(const FileRead&, Language) { return {}; }
std::string plan_error_text(const ImportPlan&, Language) { return {}; }
std::string plan_summary(const ImportPlan&, Language) { return {}; }
std::string result_summary(const ImportResult&, Language) { return {}; }
std::string export_summary(const ExportResult&, Language) { return {}; }

}  // namespace vd::wordbook
