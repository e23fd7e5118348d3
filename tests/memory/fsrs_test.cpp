// The memory model against the values the ts-fsrs library computed for the same
// reviews (fsrs_reference.txt, made by tools/fsrs-oracle/make-fixture.mjs).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/fsrs.h"

namespace vd::memory {
namespace {

constexpr double kTolerance = 1e-6;

struct Review {
  std::optional<int64_t> elapsed;  // none: the first review
  int grade;
  double stability;
  double difficulty;
  int64_t interval;
};
struct Sequence {
  std::string name;
  Parameters parameters;  // the default weights unless the line gives others
  std::vector<Review> reviews;
};
struct IntervalCase {
  double retention;
  int max_interval;
  double stability;
  int64_t days;
};
struct RetrievabilityCase {
  double elapsed;
  double stability;
  double probability;
};
struct Reference {
  std::vector<Sequence> sequences;
  std::vector<IntervalCase> intervals;
  std::vector<RetrievabilityCase> retrievabilities;
};

Reference read_reference() {
  Reference ref;
  std::ifstream file(VD_FSRS_REFERENCE);
  EXPECT_TRUE(file) << "cannot read " << VD_FSRS_REFERENCE;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "sequence") {
      Sequence& seq = ref.sequences.emplace_back();
      std::vector<double> weights;
      in >> seq.name;
      for (double w; in >> w;) weights.push_back(w);
      EXPECT_TRUE(in.eof() && !seq.name.empty()) << "malformed line: " << line;
      if (weights.empty()) continue;
      EXPECT_EQ(weights.size(), seq.parameters.w.size()) << line;
      std::copy_n(weights.begin(), std::min(weights.size(), seq.parameters.w.size()), seq.parameters.w.begin());
      continue;
    } else if (kind == "review") {
      std::string elapsed;
      Review r{};
      in >> elapsed >> r.grade >> r.stability >> r.difficulty >> r.interval;
      if (elapsed != "first") r.elapsed = std::stoll(elapsed);
      EXPECT_FALSE(ref.sequences.empty()) << line;
      if (!ref.sequences.empty()) ref.sequences.back().reviews.push_back(r);
    } else if (kind == "interval") {
      IntervalCase c{};
      in >> c.retention >> c.max_interval >> c.stability >> c.days;
      ref.intervals.push_back(c);
    } else if (kind == "retrievability") {
      RetrievabilityCase c{};
      in >> c.elapsed >> c.stability >> c.probability;
      ref.retrievabilities.push_back(c);
    } else {
      EXPECT_TRUE(kind.empty() || kind[0] == '#') << "unknown line: " << line;
      continue;
    }
    EXPECT_FALSE(in.fail()) << "malformed line: " << line;
  }
  return ref;
}

const Reference& reference() {
  static const Reference ref = read_reference();
  return ref;
}

// Each word's history is replayed from its first review, every state from the one
// computed before it, so an error anywhere in the chain shows.
TEST(Fsrs, ReviewHistoriesMatchReference) {
  ASSERT_FALSE(reference().sequences.empty());
  for (const Sequence& seq : reference().sequences) {
    std::optional<MemoryState> state;
    for (size_t i = 0; i < seq.reviews.size(); ++i) {
      const Review& r = seq.reviews[i];
      SCOPED_TRACE(seq.name + ", review " + std::to_string(i + 1));
      ASSERT_EQ(!r.elapsed, !state) << "a history starts with its first review, and only there";
      state = next_state(state, r.elapsed.value_or(0), static_cast<Grade>(r.grade), seq.parameters);
      EXPECT_NEAR(state->stability, r.stability, kTolerance);
      EXPECT_NEAR(state->difficulty, r.difficulty, kTolerance);
      EXPECT_EQ(next_interval(state->stability, seq.parameters), r.interval);
    }
  }
}

TEST(Fsrs, IntervalsMatchReference) {
  ASSERT_FALSE(reference().intervals.empty());
  for (const IntervalCase& c : reference().intervals) {
    Parameters p;
    p.retention = c.retention;
    p.max_interval = c.max_interval;
    EXPECT_EQ(next_interval(c.stability, p), c.days)
        << "stability " << c.stability << ", retention " << c.retention << ", at most " << c.max_interval;
  }
}

TEST(Fsrs, RetrievabilityMatchesReference) {
  ASSERT_FALSE(reference().retrievabilities.empty());
  for (const RetrievabilityCase& c : reference().retrievabilities) {
    EXPECT_NEAR(retrievability(c.elapsed, c.stability), c.probability, kTolerance)
        << c.elapsed << " days after a review, stability " << c.stability;
  }
}

// States the reference would refuse or never make: a word never reviewed (zeros)
// starts afresh, a clock that went back counts as the same day.
TEST(Fsrs, UnusualInputsAreTakenAsTheirNearestMeaning) {
  const MemoryState learned = next_state(next_state(std::nullopt, 0, Grade::Good), 4, Grade::Good);
  for (Grade g : {Grade::Again, Grade::Hard, Grade::Good, Grade::Easy}) {
    SCOPED_TRACE(static_cast<int>(g));
    const MemoryState fresh = next_state(MemoryState{}, 12, g);
    const MemoryState first = next_state(std::nullopt, 0, g);
    EXPECT_EQ(fresh.stability, first.stability);
    EXPECT_EQ(fresh.difficulty, first.difficulty);

    const MemoryState back = next_state(learned, -2, g);
    const MemoryState same_day = next_state(learned, 0, g);
    EXPECT_EQ(back.stability, same_day.stability);
    EXPECT_EQ(back.difficulty, same_day.difficulty);
  }
}

TEST(Fsrs, IntervalOfAnUnusableStabilityStaysInRange) {
  const Parameters p;
  const struct {
    double stability;
    int64_t days;
  } cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), p.max_interval},
      {-5, 1},
      {1e300, p.max_interval},
  };
  for (const auto& c : cases) EXPECT_EQ(next_interval(c.stability, p), c.days) << c.stability;
}

}  // namespace
}  // namespace vd::memory
