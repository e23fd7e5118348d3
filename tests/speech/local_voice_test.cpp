// The local voice: what flite makes of a word, and the session's memory of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "speech/local_voice.h"
#include "support/qt_wait.h"

namespace vd {
namespace {

using testing::pump_until;

// Where the first and the last sample at or above `level` are, in ms from
// the clip's start.
struct Span {
  double first_ms = -1, last_ms = -1;
};
Span span_above(const Clip& clip, int level) {
  Span span;
  for (size_t i = 0; i < clip.samples.size(); ++i) {
    if (std::abs(clip.samples[i]) < level) continue;
    const double ms = 1000.0 * static_cast<double>(i / static_cast<size_t>(clip.channels)) / clip.sample_rate;
    if (span.first_ms < 0) span.first_ms = ms;
    span.last_ms = ms;
  }
  return span;
}

TEST(LocalVoice, SaysWordsWithoutSilenceAround) {
  for (const char* word : {"decline", "May", "accommodate", "payattentionto", "don't", "a/b"}) {
    SCOPED_TRACE(word);
    const std::shared_ptr<const Clip> clip = voice::synthesize(word);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sample_rate, 16000);
    EXPECT_EQ(clip->channels, 1);
    // Speech from (nearly) the first sample to the last: the synthesizer's
    // lead-in of about 200 ms, which would only delay the word, is gone.
    const Span loud = span_above(*clip, 2000), audible = span_above(*clip, 500);
    EXPECT_GE(loud.first_ms, 0);
    EXPECT_LT(loud.first_ms, 60);
    EXPECT_GT(audible.last_ms, static_cast<double>(clip->duration_ms()) - 60);
    EXPECT_GT(clip->duration_ms(), 150);
    EXPECT_LT(clip->duration_ms(), 2500);
  }
}

// A phrase is one utterance: shorter than its words said one by one, longer
// than any of them.
TEST(LocalVoice, SaysAPhraseAsAPhrase) {
  const struct {
    const char* phrase;
    std::vector<const char*> words;
  } cases[] = {
      {"ice cream", {"ice", "cream"}},
      {"pay attention to", {"pay", "attention", "to"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase);
    const std::shared_ptr<const Clip> phrase = voice::synthesize(c.phrase);
    ASSERT_NE(phrase, nullptr);
    qint64 one_by_one = 0, longest = 0;
    for (const char* word : c.words) {
      const std::shared_ptr<const Clip> clip = voice::synthesize(word);
      ASSERT_NE(clip, nullptr);
      one_by_one += clip->duration_ms();
      longest = std::max(longest, clip->duration_ms());
    }
    EXPECT_LT(phrase->duration_ms(), one_by_one);
    EXPECT_GT(phrase->duration_ms(), longest + 100);
  }
}

TEST(LocalVoice, NothingToSayGivesNothing) {
  for (const Text& text : {Text(), Text("   "), Text("\xCB\xA5\xCD\xCB") /* 衰退 */}) {
    EXPECT_EQ(voice::synthesize(text), nullptr) << gbk::to_utf8(text);
  }
}

TEST(LocalVoice, TheSessionSynthesizesEachWordOnce) {
  std::shared_ptr<const Clip> first, second;
  bool first_done = false;
  voice::synthesize_async("absorb", [&](std::shared_ptr<const Clip> clip) {
    first = std::move(clip);
    first_done = true;
  });
  EXPECT_FALSE(first_done);  // in the background
  ASSERT_TRUE(pump_until([&] { return first_done; }));
  ASSERT_NE(first, nullptr);

  // Kept: handed over at once, the very same clip.
  bool second_done = false;
  voice::synthesize_async("absorb", [&](std::shared_ptr<const Clip> clip) {
    second = std::move(clip);
    second_done = true;
  });
  EXPECT_TRUE(second_done);
  EXPECT_EQ(second, first);

  // Callers waiting for one synthesis under way all get its clip.
  int calls = 0;
  std::shared_ptr<const Clip> a, b;
  voice::synthesize_async("abundant", [&](std::shared_ptr<const Clip> clip) {
    a = std::move(clip);
    ++calls;
  });
  voice::synthesize_async("abundant", [&](std::shared_ptr<const Clip> clip) {
    b = std::move(clip);
    ++calls;
  });
  ASSERT_TRUE(pump_until([&] { return calls == 2; }));
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace vd
