#include "speech/pronunciation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "core/shared_state.h"
#include "core/ui.h"
#include "platform/files.h"
#include "platform/player.h"
#include "platform/ui_thread.h"
#include "speech/local_voice.h"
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

enum class Kind { Play, Repair };

// A fetch whose answer may write a cache file. A repair takes the place of a
// fetch still under way for the same file; the older answer is then dropped
// when it comes.
struct Fetch {
  unsigned id = 0;
  Text word;
  Kind kind = Kind::Play;
  bool stood_in = false;  // the local voice has spoken while it was out
};
std::map<std::string, Fetch> g_fetching;  // by cache file
unsigned g_last_fetch = 0;
std::atomic<int> g_in_flight{0};

// What the label's tool tip says, if it is ours.
enum class Notice { None, Failure, LocalVoice };
Notice g_notice = Notice::None;
std::set<Text> g_told;  // the words for which the local voice has been announced

// A cache file counts only when it holds something: an empty one is what an
// interrupted or failed download leaves, and is fetched again.
bool cached(const std::string& path) {
  QFileInfo info(QString::fromStdString(path));
  return info.isFile() && info.size() > 0;
}

bool is_current(const Text& word) { return g_current_word.get() == word; }

void show_failure(Kind kind) {
  const Text text = kind == Kind::Play ? texts().fetch_failed : texts().repair_failed;
  MainWindowOps& w = ui();
  w.set_label_tooltip(text);
  const Text before = w.result_text();
  w.append_result((before.empty() || before.back() == '\n' ? Text() : Text("\r\n")) + text + "\r\n");
  g_notice = Notice::Failure;
}

void clear_notice(Notice which) {
  if (g_notice == Notice::None || (which != Notice::None && g_notice != which)) return;
  ui().set_label_tooltip({});
  g_notice = Notice::None;
}

// The service's pronunciation: whatever the tool tip said no longer holds.
void play_cached(const std::string& path) {
  clear_notice(Notice::None);
  Player::instance().play_file(path);
}

// The local voice says the word, if it is still the one on the prompt when
// the clip is ready. The first time for a word, the tool tip says why.
void speak_locally(const Text& word) {
  voice::synthesize_async(word, [word](std::shared_ptr<const Clip> clip) {
    if (!is_current(word)) return;
    if (!clip) {  // nothing the voice can say: as if nothing had stood in
      show_failure(Kind::Play);
      return;
    }
    Player::instance().play(std::move(clip), speech::local_voice_source(word));
    if (g_told.insert(word).second) {
      ui().set_label_tooltip(texts().local_voice_used);
      g_notice = Notice::LocalVoice;
    }
  });
}

void stand_in(const std::string& path, unsigned id) {
  auto it = g_fetching.find(path);
  if (it == g_fetching.end() || it->second.id != id || it->second.stood_in) return;
  it->second.stood_in = true;
  if (is_current(it->second.word)) speak_locally(it->second.word);
}

void fetch(const std::string& url, const Text& word, const std::string& path, Kind kind) {
  const unsigned id = ++g_last_fetch;
  g_fetching[path] = Fetch{id, word, kind, false};
  ++g_in_flight;
  if (kind == Kind::Play) {
    voice::synthesize_async(word);  // ready by the time it may be needed
    QTimer::singleShot(kServiceWaitMs, QCoreApplication::instance(), [path, id] { stand_in(path, id); });
  }
  http::get(
      url,
      [id, word, path, kind](http::Response response) {
        --g_in_flight;
        auto it = g_fetching.find(path);
        if (it == g_fetching.end() || it->second.id != id) return;  // taken over by a repair
        const bool stood_in = it->second.stood_in;
        g_fetching.erase(it);
        // Only a real answer goes into the cache, and it goes in whole.
        const bool answered = response.ok && !response.body.empty();
        if (answered && files::write_atomic(path, response.body)) {
          // After the local voice, the file waits for the next double-click;
          // a late answer for a word no longer drilled is kept, not played.
          if (!stood_in && is_current(word)) play_cached(path);
          return;
        }
        // Said only while the word is still the one on the prompt, and only
        // once: after the local voice, the learner has been told.
        if (stood_in || !is_current(word)) return;
        if (kind == Kind::Play && !answered) {
          speak_locally(word);
        } else {
          show_failure(kind);
        }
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
  if (auto it = g_fetching.find(path); it != g_fetching.end()) {
    // On its way: it plays when it comes, or the local voice has spoken
    // already and speaks again.
    if (it->second.kind == Kind::Play && it->second.stood_in) speak_locally(word);
    return;
  }
  clear_notice(Notice::Failure);  // a new try: a failure said before no longer holds
  if (cached(path)) {
    play_cached(path);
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
  clear_notice(Notice::Failure);
  const Text word = g_current_word.get();
  fetch(repair_request(speech_service_base(), word), word, pronunciation_path(word), Kind::Repair);
}

void prepare_pronunciation() {
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    Player::instance().prepare();
    voice::prepare();
  });
}

namespace speech {
void set_fetch_limits(const http::Limits& limits) { g_limits = limits; }
int fetches_in_flight() { return g_in_flight.load(); }
void reset_notices() {
  g_told.clear();
  g_notice = Notice::None;
}
QString local_voice_source(const Text& word) {
  return QStringLiteral("local voice: ") + QString::fromStdString(gbk::to_utf8(word));
}
}  // namespace speech

}  // namespace vd
