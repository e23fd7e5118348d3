// Planning an import against the vocabulary and applying the plan.
//
// The merge indexes the names the files give (not the vocabulary, which may
// be many times larger) and passes over the vocabulary's names once, so that
// it holds little beyond the files themselves; the plan's lists are made at
// their final size, and applying a plan hands the files' own texts to the
// store without copying them.
#include <algorithm>
#include <functional>
#include <optional>

#include "wordbook/internal.h"

namespace vd::wordbook {

using detail::file_name;
using detail::is_phrase;

namespace {

// What the merge needs of a vocabulary: every record's name in list order,
// and the meaning of a record.
struct Vocabulary {
  std::function<void(const std::function<void(int32_t index, std::string_view name)>&)> each_name;
  std::function<std::string(int32_t index)> meaning;
};

Vocabulary of(const std::vector<WordText>& words) {
  return {[&words](const std::function<void(int32_t, std::string_view)>& visit) {
            for (std::size_t i = 0; i < words.size(); ++i) visit(static_cast<int32_t>(i), words[i].name);
          },
          [&words](int32_t i) { return words[static_cast<std::size_t>(i)].meaning; }};
}

Vocabulary of(WordStore& store) {
  return {[&store](const std::function<void(int32_t, std::string_view)>& visit) { store.each_name_utf8(visit); },
          [&store](int32_t i) { return store.meaning_utf8(i); }};
}

// What becomes of a word the files give.
enum class Fate : unsigned char { kNew, kUnchanged, kFilled, kDiffering };

// The words of the files in file order, each looked up in the vocabulary.
class Merge {
 public:
  // One word taken from a file: every entry but those whose name an earlier
  // file gave. (A file read here never gives a name twice; one made by hand
  // may, and then both are taken.)
  struct Taken {
    uint32_t file;
    uint32_t entry;
    int32_t record;  // the first record of its name, -1 for none
    Fate fate;
  };

  // Takes the words of the files; the duplicates of earlier files' names go
  // into `skipped` (one list per file) when it is given.
  Merge(const std::vector<FileRead>& files, std::vector<std::vector<SkippedLine>>* skipped)
      : files_(files), index_(std::in_place, TakenName{this}, total(files)) {
    taken_.reserve(total(files));
    for (uint32_t f = 0; f < files.size(); ++f) {
      const std::vector<Entry>& entries = files[f].entries;
      for (uint32_t e = 0; e < entries.size(); ++e) {
        const uint32_t first = index_->find(entries[e].name);
        if (first && taken_[first - 1].file != f) {
          if (skipped) {
            (*skipped)[f].push_back({file_name(files[f].path), entries[e].line,
                                     files[f].format == Format::kWordBookJson, SkipReason::kDuplicate,
                                     SkippedLine::Why::kNone, entries[e].name});
          }
          continue;
        }
        taken_.push_back({f, e, -1, Fate::kNew});
        if (!first) index_->insert(entries[e].name, static_cast<uint32_t>(taken_.size() - 1));
      }
    }
  }
  Merge(const Merge&) = delete;  // its index refers to it
  Merge& operator=(const Merge&) = delete;

  // Finds each name's first record and sorts the words by their fate; the
  // number of records.
  int32_t look_up(const Vocabulary& vocabulary) {
    int32_t records = 0;
    vocabulary.each_name([&](int32_t index, std::string_view name) {
      records = index + 1;
      if (const uint32_t first = index_->find(name)) {
        int32_t& record = taken_[first - 1].record;
        if (record < 0) record = index;
      }
    });
    for (Taken& t : taken_) t.record = taken_[index_->find(entry(t).name) - 1].record;
    index_.reset();  // done with
    for (Taken& t : taken_) {
      if (t.record < 0) continue;
      const std::string& incoming = entry(t).meaning;
      const std::string current = incoming.empty() ? std::string() : vocabulary.meaning(t.record);
      t.fate = incoming.empty() || incoming == current ? Fate::kUnchanged
               : current.empty()                       ? Fate::kFilled
                                                       : Fate::kDiffering;
    }
    return records;
  }

  const std::vector<Taken>& taken() const { return taken_; }
  const Entry& entry(const Taken& t) const { return files_[t.file].entries[t.entry]; }
  std::size_t count(Fate fate) const {
    return static_cast<std::size_t>(
        std::count_if(taken_.begin(), taken_.end(), [fate](const Taken& t) { return t.fate == fate; }));
  }

 private:
  struct TakenName {
    const Merge* merge;
    std::string_view operator()(uint32_t i) const { return merge->entry(merge->taken_[i]).name; }
  };
  static std::size_t total(const std::vector<FileRead>& files) {
    std::size_t n = 0;
    for (const FileRead& f : files) n += f.entries.size();
    return n;
  }

  const std::vector<FileRead>& files_;
  std::vector<Taken> taken_;
  std::optional<detail::NameIndex<TakenName>> index_;  // the first word taken with each name
};

// Fills the plan's lists (all but `files` and `ok`) from the merge of the
// files against the vocabulary.
void plan_merge(const std::vector<FileRead>& files, const Vocabulary& vocabulary, ImportPlan& plan) {
  std::vector<std::vector<SkippedLine>> skipped(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) skipped[f] = files[f].skipped;
  Merge merge(files, &skipped);
  plan.vocabulary_size = merge.look_up(vocabulary);

  plan.new_words.reserve(merge.count(Fate::kNew));
  plan.unchanged.reserve(merge.count(Fate::kUnchanged));
  plan.filled.reserve(merge.count(Fate::kFilled));
  plan.differing.reserve(merge.count(Fate::kDiffering));
  std::vector<std::string> names;  // the files' names, without their folders
  for (const FileRead& f : files) names.push_back(file_name(f.path));
  for (const Merge::Taken& t : merge.taken()) {
    const Entry& e = merge.entry(t);
    switch (t.fate) {
      case Fate::kNew:
        if (is_phrase(e.name)) plan.phrases.push_back(e.name);
        if (e.meaning.empty()) ++plan.empty_meanings;
        plan.new_words.push_back({e.name, e.meaning, names[t.file], e.line});
        break;
      case Fate::kUnchanged:
        plan.unchanged.push_back({t.record, e.name, vocabulary.meaning(t.record), e.meaning});
        break;
      case Fate::kFilled:
        plan.filled.push_back({t.record, e.name, {}, e.meaning});
        break;
      case Fate::kDiffering:
        plan.differing.push_back({t.record, e.name, vocabulary.meaning(t.record), e.meaning});
        break;
    }
  }
  for (std::vector<SkippedLine>& lines : skipped) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SkippedLine& a, const SkippedLine& b) { return a.line < b.line; });
    plan.skipped.insert(plan.skipped.end(), std::make_move_iterator(lines.begin()),
                        std::make_move_iterator(lines.end()));
  }
}

bool all_read(const std::vector<FileRead>& files) {
  return !files.empty() && std::all_of(files.begin(), files.end(), [](const FileRead& f) { return f.ok(); });
}

}  // namespace

ImportPlan plan_against(std::vector<FileRead> files, const std::vector<WordText>& vocabulary) {
  ImportPlan plan;
  plan.files = std::move(files);
  plan.vocabulary_size = static_cast<int32_t>(vocabulary.size());
  plan.ok = all_read(plan.files);
  if (plan.ok) plan_merge(plan.files, of(vocabulary), plan);
  return plan;
}

ImportPlan plan_import(const std::vector<std::string>& paths) {
  ImportPlan plan;
  plan.files.reserve(paths.size());
  for (const std::string& p : paths) plan.files.push_back(read_file(p));
  plan.ok = all_read(plan.files);
  // Only a plan that can be applied needs the vocabulary.
  if (plan.ok) with_words([&](WordStore& store) { plan_merge(plan.files, of(store), plan); });
  return plan;
}

ImportResult apply_import(const ImportPlan& plan, bool replace_differing) {
  ImportResult result;
  if (!plan.ok) {
    result.failure = ImportResult::Failure::kPlanNotOk;
    return result;
  }
  with_words([&](WordStore& store) {
    {
      // The merge again, against the vocabulary as it is now.
      Merge merge(plan.files, nullptr);
      result.vocabulary_size = merge.look_up(of(store));
      const std::size_t added = merge.count(Fate::kNew);
      const std::size_t filled = merge.count(Fate::kFilled);
      const std::size_t differing = merge.count(Fate::kDiffering);
      if (added == 0 && filled == 0 && (!replace_differing || differing == 0)) {
        result.ok = true;
        return;
      }
      std::optional<std::string> backup = store.back_up_file();
      if (!backup) {
        result.failure = ImportResult::Failure::kBackupFailed;
        return;
      }
      result.backup = *backup;
      for (const Merge::Taken& t : merge.taken()) {
        if (t.fate == Fate::kFilled) result.filled += store.set_meaning_utf8(t.record, merge.entry(t).meaning);
      }
      if (replace_differing) {
        for (const Merge::Taken& t : merge.taken()) {
          if (t.fate == Fate::kDiffering) result.replaced += store.set_meaning_utf8(t.record, merge.entry(t).meaning);
        }
      }
      if (added) {
        std::vector<uint32_t> fresh;  // where the new words are among the words taken
        fresh.reserve(added);
        for (uint32_t i = 0; i < merge.taken().size(); ++i) {
          if (merge.taken()[i].fate == Fate::kNew) fresh.push_back(i);
        }
        const int32_t size = store.append_words(added, [&](std::size_t k) {
          const Entry& e = merge.entry(merge.taken()[fresh[k]]);
          return WordTextView{e.name, e.meaning};
        });
        if (size >= 0) result.added = static_cast<int>(added);
      }
    }  // what the merge held goes before the save
    result.vocabulary_size = store.size();
    result.applied = true;
    result.saved = store.save();
    result.ok = result.saved;
    if (!result.saved) result.failure = ImportResult::Failure::kSaveFailed;
  });
  return result;
}

}  // namespace vd::wordbook
