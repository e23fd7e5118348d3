// Planning an import against the vocabulary and applying the plan.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "wordbook/internal.h"

namespace vd::wordbook {

using detail::file_name;
using detail::is_phrase;

namespace {

// Sorts the words of the files into the plan's lists (all but `files` and
// `ok`). The skipped lines are gathered only when `with_skipped`.
void merge(const std::vector<FileRead>& files, const std::vector<WordText>& vocabulary, bool with_skipped,
           ImportPlan& plan) {
  plan.vocabulary_size = static_cast<int32_t>(vocabulary.size());
  // The first record of each name: a list that holds a name twice merges into the first.
  std::unordered_map<std::string_view, int32_t> index_of;
  index_of.reserve(vocabulary.size());
  for (std::size_t i = 0; i < vocabulary.size(); ++i) index_of.emplace(vocabulary[i].name, static_cast<int32_t>(i));

  std::unordered_set<std::string_view> seen;  // names taken from earlier files
  for (const FileRead& file : files) {
    const std::string name = file_name(file.path);
    std::vector<SkippedLine> skipped;
    if (with_skipped) skipped = file.skipped;
    std::unordered_set<std::string_view> here;
    if (files.size() > 1) here.reserve(file.entries.size());
    for (const Entry& e : file.entries) {
      if (!seen.empty() && seen.count(e.name)) {
        if (with_skipped) {
          skipped.push_back({name, e.line, file.format == Format::kWordBookJson, SkipReason::kDuplicate,
                             SkippedLine::Why::kNone, e.name});
        }
        continue;
      }
      if (files.size() > 1) here.insert(e.name);
      auto known = index_of.find(e.name);
      if (known == index_of.end()) {
        if (is_phrase(e.name)) plan.phrases.push_back(e.name);
        if (e.meaning.empty()) ++plan.empty_meanings;
        plan.new_words.push_back({e.name, e.meaning, name, e.line});
        continue;
      }
      const std::string& current = vocabulary[static_cast<std::size_t>(known->second)].meaning;
      KnownWord w{known->second, e.name, current, e.meaning};
      if (e.meaning.empty() || e.meaning == current) {
        plan.unchanged.push_back(std::move(w));
      } else if (current.empty()) {
        plan.filled.push_back(std::move(w));
      } else {
        plan.differing.push_back(std::move(w));
      }
    }
    seen.insert(here.begin(), here.end());
    std::stable_sort(skipped.begin(), skipped.end(),
                     [](const SkippedLine& a, const SkippedLine& b) { return a.line < b.line; });
    plan.skipped.insert(plan.skipped.end(), std::make_move_iterator(skipped.begin()),
                        std::make_move_iterator(skipped.end()));
  }
}

}  // namespace

ImportPlan plan_against(std::vector<FileRead> files, const std::vector<WordText>& vocabulary) {
  ImportPlan plan;
  plan.files = std::move(files);
  plan.vocabulary_size = static_cast<int32_t>(vocabulary.size());
  plan.ok = !plan.files.empty() &&
            std::all_of(plan.files.begin(), plan.files.end(), [](const FileRead& f) { return f.ok(); });
  if (plan.ok) merge(plan.files, vocabulary, true, plan);
  return plan;
}

ImportPlan plan_import(const std::vector<std::string>& paths) {
  std::vector<FileRead> files;
  files.reserve(paths.size());
  for (const std::string& p : paths) files.push_back(read_file(p));
  const bool all_read =
      !files.empty() && std::all_of(files.begin(), files.end(), [](const FileRead& f) { return f.ok(); });
  // Only a plan that can be applied needs the vocabulary.
  std::vector<WordText> vocabulary;
  if (all_read) vocabulary = words().texts_utf8();
  return plan_against(std::move(files), vocabulary);
}

ImportResult apply_import(const ImportPlan& plan, bool replace_differing) {
  ImportResult result;
  if (!plan.ok) {
    result.failure = ImportResult::Failure::kPlanNotOk;
    return result;
  }
  with_words([&](WordStore& store) {
    // The merge again, against the vocabulary as it is now.
    ImportPlan now;
    merge(plan.files, store.texts_utf8(), false, now);
    const bool anything =
        !now.new_words.empty() || !now.filled.empty() || (replace_differing && !now.differing.empty());
    result.vocabulary_size = now.vocabulary_size;
    if (!anything) {
      result.ok = true;
      return;
    }
    std::optional<std::string> backup = store.back_up_file();
    if (!backup) {
      result.failure = ImportResult::Failure::kBackupFailed;
      return;
    }
    result.backup = *backup;
    for (const KnownWord& w : now.filled) result.filled += store.set_meaning_utf8(w.index, w.incoming);
    if (replace_differing) {
      for (const KnownWord& w : now.differing) result.replaced += store.set_meaning_utf8(w.index, w.incoming);
    }
    if (!now.new_words.empty()) {
      std::vector<WordText> added;
      added.reserve(now.new_words.size());
      for (NewWord& w : now.new_words) added.push_back({std::move(w.name), std::move(w.meaning)});
      now.new_words = {};
      const int32_t size = store.append_words(added);
      if (size >= 0) result.added = static_cast<int>(added.size());
    }
    result.vocabulary_size = store.size();
    result.applied = true;
    result.saved = store.save();
    result.ok = result.saved;
    if (!result.saved) result.failure = ImportResult::Failure::kSaveFailed;
  });
  return result;
}

}  // namespace vd::wordbook
