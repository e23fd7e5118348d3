#include "speech/local_voice.h"

#include <flite/flite.h>

#include <QThreadPool>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ui_thread.h"

extern "C" cst_voice* register_cmu_us_slt(const char* voxdir);

namespace vd::voice {
namespace {

// A sample at least this loud (of 32767) is speech; the synthesizer's quiet
// lead-in and tail stay below it.
constexpr int kSpeechLevel = 500;
// Kept around the speech, so that its first and last sounds are not clipped.
constexpr int kMarginMs = 15;

std::mutex g_flite;  // flite keeps state in its voice: one synthesis at a time
cst_voice* g_voice = nullptr;

cst_voice* voice() {  // under g_flite
  if (!g_voice) {
    flite_init();
    g_voice = register_cmu_us_slt(nullptr);
  }
  return g_voice;
}

// The session's clips, and the callers waiting for a synthesis under way
// (UI thread only).
std::map<Text, std::shared_ptr<const Clip>> g_clips;
std::map<Text, std::vector<std::function<void(std::shared_ptr<const Clip>)>>> g_waiting;

}  // namespace

std::shared_ptr<const Clip> synthesize(const Text& word) {
  const std::string utf8 = gbk::to_utf8(word);
  auto clip = std::make_shared<Clip>();
  {
    std::lock_guard lock(g_flite);
    cst_wave* wave = flite_text_to_wave(utf8.c_str(), voice());
    if (!wave) return nullptr;
    if (wave->num_channels > 0 && wave->sample_rate > 0 && wave->num_samples > 0) {
      clip->sample_rate = wave->sample_rate;
      clip->channels = wave->num_channels;
      clip->samples.assign(wave->samples, wave->samples + static_cast<size_t>(wave->num_samples) * wave->num_channels);
    }
    delete_wave(wave);
  }
  std::vector<int16_t>& s = clip->samples;
  auto loud = [](int16_t v) { return std::abs(static_cast<int>(v)) >= kSpeechLevel; };
  const auto first = std::find_if(s.begin(), s.end(), loud);
  if (first == s.end()) return nullptr;
  const auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
  // Cut in whole frames, keeping a margin around the speech.
  const std::ptrdiff_t channels = clip->channels;
  const std::ptrdiff_t margin = static_cast<std::ptrdiff_t>(clip->sample_rate) * kMarginMs / 1000;
  const std::ptrdiff_t begin = std::max<std::ptrdiff_t>((first - s.begin()) / channels - margin, 0);
  const std::ptrdiff_t end =
      std::min<std::ptrdiff_t>((last - s.begin() + channels - 1) / channels + margin, std::ssize(s) / channels);
  s = std::vector<int16_t>(s.begin() + begin * channels, s.begin() + end * channels);
  return clip;
}

void synthesize_async(const Text& word, std::function<void(std::shared_ptr<const Clip>)> done) {
  if (auto known = g_clips.find(word); known != g_clips.end()) {
    if (done) done(known->second);
    return;
  }
  auto [waiting, first] = g_waiting.try_emplace(word);
  if (done) waiting->second.push_back(std::move(done));
  if (!first) return;  // already under way
  QThreadPool::globalInstance()->start([word] {
    std::shared_ptr<const Clip> clip = synthesize(word);
    post_to_ui([word, clip] {
      g_clips[word] = clip;
      auto node = g_waiting.extract(word);
      if (node.empty()) return;
      for (auto& callback : node.mapped()) callback(clip);
    });
  });
}

void prepare() {
  QThreadPool::globalInstance()->start([] {
    std::lock_guard lock(g_flite);
    voice();
  });
}

}  // namespace vd::voice
