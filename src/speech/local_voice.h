// The local voice: English speech made in the process by flite (voice
// cmu_us_slt), for when the text-to-speech service cannot give a word. Its
// clips live in memory for the session and are never written anywhere.
#pragma once

#include <functional>
#include <memory>

#include "platform/player.h"
#include "text/text.h"

namespace vd::voice {

// The word (GBK) spoken as one phrase, at 16 kHz mono, without the silence
// the synthesizer puts before and after it. Nothing (nullptr) when the text
// holds nothing the voice can say. Any thread; calls are taken one at a time.
std::shared_ptr<const Clip> synthesize(const Text& word);

// The session's clip of the word, synthesized once, in the background, and
// then kept. `done` (which may be empty) runs on the UI thread with the clip
// (nullptr when there is nothing to say): at once when the clip is already
// there, otherwise when the synthesis ends. UI thread only.
void synthesize_async(const Text& word, std::function<void(std::shared_ptr<const Clip>)> done = {});

// Loads the voice in the background, so that the first word does not wait
// for it. UI thread only.
void prepare();

}  // namespace vd::voice
