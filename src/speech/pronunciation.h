// The pronunciation of the drilled word: an MP3 per word, fetched once from
// the dictionary's text-to-speech service, kept in the cache directory
// (g_audio_dir) and played on a double-click of the prompt label; a local
// voice speaks the word when the service cannot give it. A right click offers
// to fetch the file again with a reworded request.
//
// Texts (words, file names) are GBK; paths and URLs are UTF-8/ASCII.
//
// Environment: VOCAB_DRILL_SPEECH_BASE, when set and not empty, replaces the
// service's base address (scheme, host and optional port, e.g.
// "http://127.0.0.1:8080"); the path and query stay as they are. It exists to
// point the program at a local server in tests.
#pragma once

#include <QString>
#include <string>

#include "platform/http.h"
#include "text/text.h"

namespace vd {

// GBK -> UTF-8 bytes (empty in, empty out).
std::string gbk_to_utf8(const Text& text);
// The UTF-8 form of the text, percent-encoded for the query: A-Z a-z 0-9 and
// - . _ ' ( ) * as they are, the space as "+", every other byte as "%XX"
// (upper-case hex).
Text url_encode(const Text& text);

// The text with each \ / : * ? " < > | replaced by a space, character by
// character (the second byte of a double-byte character is never replaced).
Text safe_file_name(const Text& text);
// The cache file of a word: audio_dir (ending in "/") followed by the UTF-8
// form of safe_file_name(word + ".mp3").
std::string pronunciation_path(const std::string& audio_dir, const Text& word);
std::string pronunciation_path(const Text& word);  // in g_audio_dir

// The service's base address: "https://dict.youdao.com", or
// VOCAB_DRILL_SPEECH_BASE (without a trailing "/") when that is set.
std::string speech_service_base();
// The request that speaks the word, and the reworded one used for a repair
// (the service is asked to say "Named <word>").
std::string play_request(const std::string& base, const Text& word);
std::string repair_request(const std::string& base, const Text& word);

// Handlers of the prompt label 标签1, on the UI thread. Both return at once;
// the fetch goes on in the background.
//
// Double-click: plays the word's cache file; when it is missing (or empty),
// fetches it first. While a fetch for that file is under way, further
// double-clicks do nothing, unless the local voice has already stood in for
// it (then they play the local voice again).
//
// The local voice (speech/local_voice.h) stands in when the service cannot
// give the word: the request fails, the service answers with an error status
// or an empty body, or it has not answered within kServiceWaitMs. In the last
// case the fetch goes on and its answer is cached when it comes, but not
// played. The label's tool tip tells the learner, once per word, that the
// local voice was heard; nothing of it is written to the cache.
void label_double_clicked();
// Right button released: asks for confirmation (the window's always-on-top
// is off while the box is open), then fetches the reworded request, replaces
// the cache file with it and plays it. A failed repair keeps the old file;
// the local voice never stands in for a repair.
//
// A failed fetch writes nothing: the label's tool tip and a line in the
// result box tell the learner, and the next double-click tries again.
void label_right_released();

// Gets the sound output and the local voice ready ahead of the first
// double-click (after the event loop has started). UI thread.
void prepare_pronunciation();

// How long a double-click waits for the service before the local voice speaks.
inline constexpr int kServiceWaitMs = 1500;

namespace speech {
// Fetch limits (for tests; the defaults are http::Limits{}).
void set_fetch_limits(const http::Limits& limits);
// Fetches started and not yet ended.
int fetches_in_flight();
// Starts a new session as far as the notices go: no word has been announced
// as spoken by the local voice (for tests).
void reset_notices();
// The name under which the player plays the local voice's word (see
// Player::started).
QString local_voice_source(const Text& word);
}  // namespace speech

}  // namespace vd
