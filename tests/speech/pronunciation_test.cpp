// The label's handlers against a speech service stood in for on 127.0.0.1 and
// a sound server of the test's own: what is asked, what lands in the cache
// directory, what is played and heard, and what the learner is told. The
// service's MP3s are made here, at test time, from espeak-ng and lame.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "platform/files.h"
#include "platform/player.h"
#include "platform/ui_thread.h"
#include "speech/local_voice.h"
#include "speech/pronunciation.h"
#include "support/fake_ui.h"
#include "support/local_http_server.h"
#include "support/qt_wait.h"
#include "support/sound_server.h"
#include "text/texts.h"

namespace vd {
namespace {

using testing::FakeUi;
using testing::Heard;
using testing::LocalHttpServer;
using testing::pump_for;
using testing::pump_until;
using testing::SinkRecorder;
using testing::SoundServer;
using Mode = LocalHttpServer::Mode;
using Reply = LocalHttpServer::Reply;

Reply answer(int status, std::string body, std::string type = "audio/mpeg") {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(type);
  return r;
}
Reply behave(Mode mode) {
  Reply r;
  r.mode = mode;
  return r;
}

constexpr const char* kQuery = "/fanyivoice?le=zh&keyfrom=speaker-target&word=";

bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A real MP3 of the words, made once per test process.
const std::string& mp3_of(const std::string& words) {
  static std::map<std::string, std::string> made;
  static QTemporaryDir dir;
  auto it = made.find(words);
  if (it != made.end()) return it->second;
  const std::string base = dir.path().toStdString() + "/" + std::to_string(made.size());
  const std::string cmd = "env -u PULSE_SERVER espeak-ng -w '" + base + ".wav' '" + words + "' && lame --quiet '" +
                          base + ".wav' '" + base + ".mp3'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return made[words] = files::read(base + ".mp3").value_or("");
}

int loud_ms(const Clip& clip) {
  return testing::loud_ms(clip.samples.data(), clip.samples.size(), clip.sample_rate, clip.channels);
}
int loud_ms_of_mp3(const std::string& bytes) {
  const std::optional<Clip> clip = decode_mp3(bytes);
  return clip ? loud_ms(*clip) : 0;
}
int loud_ms_of_voice(const Text& word) {
  const std::shared_ptr<const Clip> clip = voice::synthesize(word);
  return clip ? loud_ms(*clip) : 0;
}

// Holds server answers back until the test opens it (or 10 s pass).
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class PronunciationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tool("espeak-ng") || !have_tool("lame") || !have_tool("parec")) {
      GTEST_SKIP() << "espeak-ng, lame and pulseaudio-utils are needed (scripts/setup test installs them)";
    }
    ASSERT_TRUE(SoundServer::shared().running()) << SoundServer::shared().error();
    reset_shared_state();
    ASSERT_TRUE(dir_.isValid());
    audio_dir_ = dir_.path().toStdString() + "/";
    g_audio_dir.set(audio_dir_);
    set_ui(&ui_);
    speech::set_fetch_limits({});
    speech::reset_notices();
    Player::instance().prepare();
    QObject::connect(&Player::instance(), &Player::started, &context_,
                     [this](const QString& source) { played_.push_back(source.toStdString()); });
  }
  void TearDown() override {
    if (server_) server_->release();
    EXPECT_TRUE(settle());
    Player::instance().stop();
    speech::set_fetch_limits({});
    set_ui(nullptr);
    unsetenv("VOCAB_DRILL_SPEECH_BASE");
  }

  void serve(LocalHttpServer::Handler handler) {
    server_ = std::make_unique<LocalHttpServer>(std::move(handler));
    ASSERT_TRUE(server_->running());
    setenv("VOCAB_DRILL_SPEECH_BASE", server_->base().c_str(), 1);
  }
  void serve_body(const std::string& body) {
    serve([body](const std::string&) { return answer(200, body); });
  }

  // Runs the event loop until every fetch has ended.
  static bool settle(int timeout_ms = 15'000) {
    return pump_until([] { return speech::fetches_in_flight() == 0; }, timeout_ms);
  }
  // True when an event posted now is handled while the fetch is still out:
  // the window's event loop is not held up by it.
  static bool loop_runs_during_fetch() {
    bool ran = false;
    post_to_ui([&ran] { ran = true; });
    pump_until([&] { return ran; }, 2000);
    return ran && speech::fetches_in_flight() > 0;
  }

  // Does `act` (a double-click, say) and returns what the sink heard after it,
  // running the event loop meanwhile.
  static Heard hear(const std::function<void()>& act, int wait_ms = 6000) {
    SinkRecorder& recorder = SoundServer::shared().recorder();
    EXPECT_TRUE(recorder.wait_ready());
    const auto click = SinkRecorder::Clock::now();
    act();
    return recorder.listen(click, wait_ms, [] { pump_for(10); });
  }
  // Everything of the clip came out, once.
  static void expect_whole(const Heard& heard, int expected_ms) {
    ASSERT_TRUE(heard.heard());
    EXPECT_GE(heard.sound_ms, expected_ms * 9 / 10 - 20) << "expected about " << expected_ms << " ms";
    EXPECT_LE(heard.sound_ms, expected_ms * 11 / 10 + 20) << "expected about " << expected_ms << " ms";
  }

  // A double-click on `word` whose answer the server holds back until the
  // drill has moved on to `next`; returns when the fetch has ended.
  void double_click_then_move_on(Gate& gate, const Text& word, const Text& next) {
    g_current_word.set(word);
    label_double_clicked();
    ASSERT_TRUE(pump_until([&] { return server_->requests() == 1; }));
    g_current_word.set(next);
    gate.open();
    ASSERT_TRUE(settle());
  }

  std::string path_of(const Text& word) { return pronunciation_path(audio_dir_, word); }
  std::string content(const Text& word) { return files::read(path_of(word)).value_or("<missing>"); }
  void put(const Text& word, const std::string& bytes) { ASSERT_TRUE(files::write_atomic(path_of(word), bytes)); }
  // Everything in the cache directory, hidden and temporary files included.
  std::vector<std::string> cache_entries() {
    std::vector<std::string> out;
    for (const QString& name :
         QDir(dir_.path())
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
      out.push_back(name.toStdString());
    }
    return out;
  }
  void answer_boxes_with(Answer a) {
    ui_.on_box = [this, a](const testing::BoxRecord&, CancelToken*) {
      topmost_during_box_ = ui_.topmost_on;
      return a;
    };
  }
  static std::string local(const Text& word) { return speech::local_voice_source(word).toStdString(); }

  QTemporaryDir dir_;
  std::string audio_dir_;
  FakeUi ui_;
  std::unique_ptr<LocalHttpServer> server_;
  QObject context_;
  std::vector<std::string> played_;  // what the player was asked to play
  bool topmost_during_box_ = true;
};

TEST_F(PronunciationTest, FirstDoubleClickFetchesCachesAndIsHeardLaterOnesOnlyPlay) {
  const std::string mp3 = mp3_of("ice cream");
  serve_body(mp3);
  g_current_word.set("ice cream");

  const Heard heard = hear([] {
    label_double_clicked();
    EXPECT_EQ(speech::fetches_in_flight(), 1);  // returned before the answer came
  });
  expect_whole(heard, loud_ms_of_mp3(mp3));
  ASSERT_EQ(server_->targets(), std::vector<std::string>{std::string(kQuery) + "ice+cream"});
  EXPECT_EQ(content("ice cream"), mp3);
  EXPECT_EQ(cache_entries(), std::vector<std::string>{"ice cream.mp3"});  // no temporary file left
  EXPECT_EQ(played_, std::vector<std::string>{audio_dir_ + "ice cream.mp3"});

  expect_whole(hear([] { label_double_clicked(); }), loud_ms_of_mp3(mp3));
  EXPECT_EQ(speech::fetches_in_flight(), 0);
  EXPECT_EQ(played_.size(), 2u);
  EXPECT_EQ(server_->requests(), 1);
  EXPECT_TRUE(ui_.label_tip.empty());
}

TEST_F(PronunciationTest, DoubleClicksDuringAFetchStartNoOther) {
  Gate gate;
  serve([&gate](const std::string&) {
    gate.wait();
    return answer(200, mp3_of("decline"));
  });
  g_current_word.set("decline");

  label_double_clicked();
  ASSERT_TRUE(pump_until([&] { return server_->requests() == 1; }));
  EXPECT_TRUE(loop_runs_during_fetch());
  label_double_clicked();
  label_double_clicked();
  EXPECT_EQ(speech::fetches_in_flight(), 1);
  EXPECT_TRUE(played_.empty());

  gate.open();  // within the short wait: the service's answer plays, not the local voice
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_->requests(), 1);
  EXPECT_EQ(content("decline"), mp3_of("decline"));
  EXPECT_EQ(played_, std::vector<std::string>{path_of("decline")});
  EXPECT_TRUE(ui_.label_tip.empty());
}

TEST_F(PronunciationTest, EmptyCacheFileCountsAsMissing) {
  serve_body(mp3_of("hello"));
  g_current_word.set("hello");
  put("hello", "");

  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_->requests(), 1);
  EXPECT_EQ(content("hello"), mp3_of("hello"));
  EXPECT_EQ(played_, std::vector<std::string>{path_of("hello")});
}

// The service cannot give the word: the local voice says it at once, the
// learner is told once (quietly, in the tool tip), nothing is cached, and the
// next double-click asks the service again.
TEST_F(PronunciationTest, LocalVoiceStandsInWhenTheServiceCannotAnswer) {
  std::mutex m;
  Reply reply;
  serve([&](const std::string&) {
    std::lock_guard lock(m);
    return reply;
  });
  const std::string answering = server_->base();
  std::string refusing;
  {
    LocalHttpServer gone([](const std::string&) { return Reply{}; });
    refusing = gone.base();
  }

  struct Case {
    const char* name;
    Text word;
    std::string base;  // where the service is looked for
    Reply reply;
    int timeout_ms = 10'000;
  };
  const Case cases[] = {
      {"no server", "decline", "http://no-such-host.invalid", {}},
      {"refused connection", "guess", refusing, {}},
      {"404 page", "vocabulary", answering, answer(404, "<html>Not Found</html>", "text/html")},
      {"500 page", "list", answering, answer(500, "<html>Oops</html>", "text/html")},
      {"empty 200", "device", answering, answer(200, "")},
      {"reset connection", "safe", answering, behave(Mode::Reset)},
      {"no answer before the request's deadline", "strong", answering, behave(Mode::Silent), 300},
      {"50 MB body", "nice", answering, behave(Mode::Flood)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(m);
      reply = c.reply;
    }
    setenv("VOCAB_DRILL_SPEECH_BASE", c.base.c_str(), 1);
    speech::set_fetch_limits({c.timeout_ms, http::Limits{}.max_body_bytes});
    ui_.label_tip.clear();
    played_.clear();
    g_current_word.set(c.word);

    const Heard heard = hear([] {
      label_double_clicked();
      EXPECT_TRUE(loop_runs_during_fetch() || speech::fetches_in_flight() == 0);
    });
    expect_whole(heard, loud_ms_of_voice(c.word));
    EXPECT_EQ(played_, std::vector<std::string>{local(c.word)});
    EXPECT_TRUE(cache_entries().empty());
    EXPECT_EQ(ui_.label_tip, texts().local_voice_used);
    EXPECT_TRUE(ui_.result.empty());  // quietly: no line in the result box

    // Nothing was cached: the next double-click asks again, and the local
    // voice speaks again without telling again.
    ui_.label_tip.clear();
    const int before = server_->requests();
    expect_whole(hear([] { label_double_clicked(); }), loud_ms_of_voice(c.word));
    ASSERT_TRUE(settle());
    EXPECT_EQ(played_, (std::vector<std::string>{local(c.word), local(c.word)}));
    if (c.base == answering) {
      EXPECT_GT(server_->requests(), before);
    }
    EXPECT_TRUE(ui_.label_tip.empty());
    EXPECT_TRUE(cache_entries().empty());
  }

  // Once the service answers again, its file is cached and played, and the
  // notice goes away.
  setenv("VOCAB_DRILL_SPEECH_BASE", answering.c_str(), 1);
  {
    std::lock_guard lock(m);
    reply = answer(200, mp3_of("nice"));
  }
  ui_.label_tip = texts().local_voice_used;
  played_.clear();
  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_EQ(content("nice"), mp3_of("nice"));
  EXPECT_EQ(played_, std::vector<std::string>{path_of("nice")});
  EXPECT_EQ(cache_entries(), std::vector<std::string>{"nice.mp3"});
}

// A service that hangs: nothing for the short wait, then the local voice; the
// service's late answer is cached but not played a second time, and the next
// double-click plays it.
TEST_F(PronunciationTest, HangingServiceGetsTheShortWaitThenTheLocalVoice) {
  Gate gate;
  const std::string mp3 = mp3_of("decline");
  serve([&](const std::string&) {
    gate.wait();
    return answer(200, mp3);
  });
  g_current_word.set("decline");
  SinkRecorder& recorder = SoundServer::shared().recorder();
  ASSERT_TRUE(recorder.wait_ready());

  const auto click = SinkRecorder::Clock::now();
  label_double_clicked();
  pump_for(kServiceWaitMs - 300);
  EXPECT_TRUE(played_.empty());  // still waiting for the service
  const Heard heard = recorder.listen(click, 6000, [] { pump_for(10); });
  expect_whole(heard, loud_ms_of_voice("decline"));
  EXPECT_GE(heard.first_sound_ms, kServiceWaitMs);
  EXPECT_EQ(played_, std::vector<std::string>{local("decline")});
  EXPECT_EQ(ui_.label_tip, texts().local_voice_used);
  EXPECT_EQ(speech::fetches_in_flight(), 1);  // the fetch goes on

  // Another double-click meanwhile: the local voice again, no new request.
  label_double_clicked();
  EXPECT_EQ(played_, (std::vector<std::string>{local("decline"), local("decline")}));
  EXPECT_EQ(server_->requests(), 1);
  EXPECT_TRUE(cache_entries().empty());

  // The late answer: cached, not heard.
  Player::instance().stop();
  const Heard late = hear(
      [&] {
        gate.open();
        ASSERT_TRUE(settle());
      },
      1500);
  EXPECT_FALSE(late.heard());
  EXPECT_EQ(content("decline"), mp3);
  EXPECT_EQ(played_.size(), 2u);

  // From now on the service's pronunciation, and the notice goes.
  expect_whole(hear([] { label_double_clicked(); }), loud_ms_of_mp3(mp3));
  EXPECT_EQ(played_.back(), path_of("decline"));
  EXPECT_TRUE(ui_.label_tip.empty());
  EXPECT_EQ(server_->requests(), 1);
}

TEST_F(PronunciationTest, CachedWordIsPlayedWithoutAskingEvenWithTheServiceDown) {
  setenv("VOCAB_DRILL_SPEECH_BASE", "http://no-such-host.invalid", 1);
  const std::string mp3 = mp3_of("decline");
  put("decline", mp3);
  g_current_word.set("decline");
  expect_whole(hear([] { label_double_clicked(); }), loud_ms_of_mp3(mp3));
  EXPECT_EQ(speech::fetches_in_flight(), 0);
  EXPECT_EQ(played_, std::vector<std::string>{path_of("decline")});
  EXPECT_TRUE(ui_.label_tip.empty());
}

TEST_F(PronunciationTest, WhatTheLocalVoiceCannotSayIsReportedAsAFailure) {
  serve([](const std::string&) { return answer(404, "<html>Not Found</html>", "text/html"); });
  g_current_word.set("\xCB\xA5\xCD\xCB");  // 衰退: no English to say

  label_double_clicked();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(pump_until([&] { return !ui_.label_tip.empty(); }));
  EXPECT_EQ(ui_.label_tip, texts().fetch_failed);
  EXPECT_NE(ui_.result.find(texts().fetch_failed), std::string::npos) << ui_.result;
  EXPECT_TRUE(played_.empty());
  EXPECT_TRUE(cache_entries().empty());
}

TEST_F(PronunciationTest, UnwritableCacheDirectoryIsReportedAndRetried) {
  serve_body(mp3_of("word"));
  audio_dir_ += "missing/";
  g_audio_dir.set(audio_dir_);
  g_current_word.set("word");

  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(played_.empty());
  EXPECT_EQ(ui_.label_tip, texts().fetch_failed);
  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_->requests(), 2);
}

TEST_F(PronunciationTest, AnswerForAWordNoLongerDrilledIsCachedNotPlayed) {
  Gate gate;
  serve([&gate](const std::string&) {
    gate.wait();
    return answer(200, mp3_of("first"));
  });
  double_click_then_move_on(gate, "first", "second");
  EXPECT_EQ(content("first"), mp3_of("first"));
  EXPECT_TRUE(played_.empty());
}

TEST_F(PronunciationTest, TheLocalVoiceSpeaksOnlyForTheWordOnThePrompt) {
  Gate gate;
  serve([&gate](const std::string& target) {
    if (target.find("first") != std::string::npos) gate.wait();
    return answer(404, "<html>Not Found</html>", "text/html");
  });
  // The learner has moved on before the failure comes: nothing is said.
  double_click_then_move_on(gate, "first", "second");
  pump_for(kServiceWaitMs);
  EXPECT_TRUE(played_.empty());
  EXPECT_TRUE(ui_.label_tip.empty());
  EXPECT_TRUE(ui_.result.empty());

  // A failure for the word on the prompt: the local voice and its notice;
  // playing a cached word afterwards takes the notice away.
  label_double_clicked();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(pump_until([&] { return !played_.empty(); }));
  EXPECT_EQ(played_, std::vector<std::string>{local("second")});
  EXPECT_EQ(ui_.label_tip, texts().local_voice_used);
  g_current_word.set("third");
  put("third", mp3_of("third"));
  label_double_clicked();
  EXPECT_TRUE(ui_.label_tip.empty());
  EXPECT_EQ(played_.back(), path_of("third"));
}

TEST_F(PronunciationTest, TheServerGetsTheWordAsEncoded) {
  // What leaves the program, byte for byte in the request line; a tilde may
  // go out unescaped, which is the same URL (RFC 3986: unreserved).
  serve_body(mp3_of("word"));
  const struct {
    Text word;
    std::string target;
  } cases[] = {
      {"don't (x)*", "don't+(x)*"},
      {"1+1=2 a/b?c&d", "1%2B1%3D2+a%2Fb%3Fc%26d"},
      {"50%", "50%25"},
      {"\xCB\xA5\xCD\xCB", "%E8%A1%B0%E9%80%80"},  // 衰退
  };
  for (const auto& c : cases) {
    g_current_word.set(c.word);
    label_double_clicked();
    ASSERT_TRUE(settle());
    EXPECT_EQ(server_->targets().back(), std::string(kQuery) + c.target);
  }
  g_current_word.set("a~b!");
  label_double_clicked();
  ASSERT_TRUE(settle());
  const std::string got = server_->targets().back();
  EXPECT_TRUE(got == std::string(kQuery) + "a%7Eb%21" || got == std::string(kQuery) + "a~b%21") << got;
}

TEST_F(PronunciationTest, ConfirmedRepairFetchesTheRewordedRequestAndReplacesTheFile) {
  const std::string named = mp3_of("Named decline");
  serve_body(named);
  answer_boxes_with(Answer::Ok);
  g_current_word.set("decline");

  for (bool had_file : {true, false}) {
    SCOPED_TRACE(had_file ? "replacing a file" : "no file before");
    if (had_file) {
      put("decline", "old mp3");
    } else {
      ASSERT_TRUE(files::remove(path_of("decline")));
    }
    ui_.topmost_on = false;  // whatever it was before, it is on afterwards
    ui_.topmost_log.clear();
    ui_.boxes.clear();
    played_.clear();
    const int before = server_->requests();

    const Heard heard = hear([&] {
      label_right_released();
      ASSERT_EQ(ui_.boxes.size(), 1u);
      EXPECT_EQ(ui_.boxes[0].text, texts().repair_prompt);
      EXPECT_EQ(ui_.boxes[0].buttons, Buttons::OkCancel);
      EXPECT_EQ(ui_.boxes[0].title, texts().box_title);
      EXPECT_FALSE(topmost_during_box_);
      EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false, true}));
      EXPECT_TRUE(ui_.topmost_on);
    });
    expect_whole(heard, loud_ms_of_mp3(named));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server_->requests(), before + 1);
    EXPECT_EQ(server_->targets().back(), std::string(kQuery) + "Named%20decline");
    EXPECT_EQ(content("decline"), named);
    EXPECT_EQ(cache_entries(), std::vector<std::string>{"decline.mp3"});
    EXPECT_EQ(played_, std::vector<std::string>{path_of("decline")});
  }
}

TEST_F(PronunciationTest, DeclinedRepairFetchesNothing) {
  serve_body("should not be fetched");
  g_current_word.set("decline");
  put("decline", "old mp3");

  for (Answer a : {Answer::Cancel, Answer::None}) {  // Cancel; Escape or the close button
    answer_boxes_with(a);
    ui_.topmost_on = false;
    ui_.topmost_log.clear();

    label_right_released();
    EXPECT_EQ(speech::fetches_in_flight(), 0);
    EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false, true}));
    EXPECT_TRUE(ui_.topmost_on);
  }
  EXPECT_EQ(server_->requests(), 0);
  EXPECT_EQ(content("decline"), "old mp3");
  EXPECT_TRUE(played_.empty());
}

// The repair asks the service only: when it fails, the learner is told and
// the local voice does not stand in.
TEST_F(PronunciationTest, FailedRepairKeepsTheOldFileAndIsSaid) {
  std::mutex m;
  Reply reply;
  serve([&](const std::string&) {
    std::lock_guard lock(m);
    return reply;
  });
  answer_boxes_with(Answer::Ok);
  g_current_word.set("decline");
  put("decline", "old mp3");

  int before = 0;
  for (const Reply& r : {answer(404, "<html>Not Found</html>", "text/html"), behave(Mode::Reset), answer(200, "")}) {
    {
      std::lock_guard lock(m);
      reply = r;
    }
    ui_.label_tip.clear();
    label_right_released();
    ASSERT_TRUE(settle());
    pump_for(100);
    EXPECT_GT(server_->requests(), before);
    before = server_->requests();
    EXPECT_EQ(content("decline"), "old mp3");
    EXPECT_EQ(cache_entries(), std::vector<std::string>{"decline.mp3"});
    EXPECT_EQ(ui_.label_tip, texts().repair_failed);
  }
  EXPECT_TRUE(played_.empty());
}

TEST_F(PronunciationTest, RepairTakesOverAFetchUnderWay) {
  Gate plain;
  serve([&plain](const std::string& target) {
    if (target.find("Named%20") != std::string::npos) return answer(200, "repaired");
    plain.wait();
    return answer(200, "plain");
  });
  answer_boxes_with(Answer::Ok);
  g_current_word.set("decline");

  label_double_clicked();
  ASSERT_TRUE(pump_until([&] { return server_->requests() == 1; }));
  label_right_released();
  ASSERT_TRUE(pump_until([&] { return content("decline") == "repaired"; }));
  pump_for(kServiceWaitMs);  // the short wait of the taken-over fetch passes unheeded
  plain.open();              // the older answer comes last and must not win
  ASSERT_TRUE(settle());
  EXPECT_EQ(content("decline"), "repaired");
  EXPECT_EQ(played_, std::vector<std::string>{path_of("decline")});
}

}  // namespace
}  // namespace vd
