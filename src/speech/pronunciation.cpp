#include "speech/pronunciation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <atomic>
#include <cstdlib>
#include <map>

#include "core/shared_state.h"
#include "core/ui.h"
#include "platform/files.h"
#include "platform/player.h"
#include "platform/ui_thread.h"
#include "text/texts.h"

namespace vd {
namespace {

// Youdao's text-to-speech service, which answers /fanyivoice with MP3 data.
constexpr const char* kDefaultServiceBase = "https://tts.youdao.com";
constexpr const char* kBaseVariable = "VOCAB_DRILL_SPEECH_BASE";
constexpr const char* kRequestPath = "/fanyivoice?le=zh&keyfrom=speaker-target&word=";
constexpr const char* kRepairPrefix = "Named%20";  // already encoded: "Named "

bool is_replaced(unsigned char c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// Everything below is touched on the UI thread only.
http::Limits g_limits;
std::function<void(const std::string&)> g_play;
// Cache file -> the fetch whose answer may write it. A repair takes the
// place of a fetch still under way for the same file; the older answer is
// then dropped when it comes.
std::map<std::string, unsigned> g_fetching;
unsigned g_last_fetch = 0;
std::atomic<int> g_in_flight{0};
bool g_failure_shown = false;

enum class Kind { Play, Repair };

void play(const std::string& path) {
  if (g_play) {
    g_play(path);
  } else {
    play_mp3(path);
  }
}

// A cache file counts only when it holds something: an empty one is what an
// interrupted or failed download leaves, and is fetched again.
bool cached(const std::string& path) {
  QFileInfo info(QString::fromStdString(path));
  return info.isFile() && info.size() > 0;
}

void show_failure(Kind kind) {
  const Text text = kind == Kind::Play ? texts().fetch_failed : texts().repair_failed;
  MainWindowOps& w = ui();
  w.set_label_tooltip(text);
  const Text before = w.result_text();
  w.append_result((before.empty() || before.back() == '\n' ? Text() : Text("\r\n")) + text + "\r\n");
  g_failure_shown = true;
}

void clear_failure() {
  if (!g_failure_shown) return;
  ui().set_label_tooltip({});
  g_failure_shown = false;
}

void fetch(const std::string& url, const Text& word, const std::string& path, Kind kind) {
  const unsigned id = ++g_last_fetch;
  g_fetching[path] = id;
  ++g_in_flight;
  http::get(
      url,
      [id, word, path, kind](http::Response response) {
        --g_in_flight;
        auto it = g_fetching.find(path);
        if (it == g_fetching.end() || it->second != id) return;  // taken over by a repair
        g_fetching.erase(it);
        // Only a real answer goes into the cache, and it goes in whole.
        const bool stored = response.ok && !response.body.empty() && files::write_atomic(path, response.body);
        if (!stored) {
          // Said only while the word is still the one on the prompt.
          if (g_current_word.get() == word) show_failure(kind);
          return;
        }
        clear_failure();
        // A late answer for a word that is no longer drilled is kept, not played.
        if (g_current_word.get() == word) play(path);
      },
      g_limits);
}

}  // namespace

Text safe_file_name(const Text& text) {
  Text out = text;
  // Any byte from 0x80 up starts a two-byte character, whose second byte is
  // never taken for one of the replaced marks.
  for (std::size_t i = 0; i < out.size();) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b >= 0x80) {
      i += 2;
      continue;
    }
    if (is_replaced(b)) out[i] = ' ';
    ++i;
  }
  return out;
}

std::string pronunciation_path(const std::string& audio_dir, const Text& word) {
  return audio_dir + gbk::to_utf8(safe_file_name(word + ".mp3"));
}

std::string pronunciation_path(const Text& word) { return pronunciation_path(g_audio_dir.get(), word); }

std::string speech_service_base() {
  const char* env = std::getenv(kBaseVariable);
  std::string base = (env && *env) ? env : kDefaultServiceBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string play_request(const std::string& base, const Text& word) { return base + kRequestPath + url_encode(word); }

std::string repair_request(const std::string& base, const Text& word) {
  return base + kRequestPath + kRepairPrefix + url_encode(word);
}

void label_double_clicked() {
  if (QCoreApplication::instance() && !on_ui_thread()) {
    post_to_ui(&label_double_clicked);
    return;
  }
  const Text word = g_current_word.get();  // read once: the path and the request name the same word
  const std::string path = pronunciation_path(word);
  if (g_fetching.count(path)) return;  // already on its way; it plays when it comes
  clear_failure();                     // a new try: the old notice no longer holds
  if (cached(path)) {
    play(path);
    return;
  }
  fetch(play_request(speech_service_base(), word), word, path, Kind::Play);
}

void label_right_released() {
  if (QCoreApplication::instance() && !on_ui_thread()) {
    post_to_ui(&label_right_released);
    return;
  }
  MainWindowOps& w = ui();
  w.set_topmost(false);
  const Answer answer = w.message_box(texts().repair_prompt, Buttons::OkCancel);
  w.set_topmost(true);
  if (answer != Answer::Ok) return;
  clear_failure();
  const Text word = g_current_word.get();
  fetch(repair_request(speech_service_base(), word), word, pronunciation_path(word), Kind::Repair);
}

namespace speech {
void set_fetch_limits(const http::Limits& limits) { g_limits = limits; }
void set_player(std::function<void(const std::string&)> play) { g_play = std::move(play); }
int fetches_in_flight() { return g_in_flight.load(); }
}  // namespace speech

}  // namespace vd
