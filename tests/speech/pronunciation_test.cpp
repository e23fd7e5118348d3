// The label's handlers against a server on 127.0.0.1 that this test starts:
// what is fetched, what lands in the cache directory, what is played, and
// that the event loop keeps running while a fetch is under way.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "event_loop.h"
#include "local_http_server.h"
#include "platform/files.h"
#include "platform/ui_thread.h"
#include "speech/pronunciation.h"
#include "support/fake_ui.h"
#include "text/texts.h"

namespace vd {
namespace {

using testing::FakeUi;
using testing::LocalHttpServer;
using testing::run_events_until;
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
// "如果单词无法播放，可用此功能修复（运用奇妙的方法），确认吗"
const Text kRepairPrompt = texts().repair_prompt;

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
    reset_shared_state();
    ASSERT_TRUE(dir_.isValid());
    audio_dir_ = dir_.path().toStdString() + "/";
    g_audio_dir.set(audio_dir_);
    set_ui(&ui_);
    speech::set_player([this](const std::string& path) { played_.push_back(path); });
    speech::set_fetch_limits({});
  }
  void TearDown() override {
    if (server_) server_->release();
    EXPECT_TRUE(settle());
    speech::set_player({});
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
    return run_events_until([] { return speech::fetches_in_flight() == 0; }, timeout_ms);
  }
  // True when an event posted now is handled while the fetch is still out:
  // the window's event loop is not held up by it.
  static bool loop_runs_during_fetch() {
    bool ran = false;
    post_to_ui([&ran] { ran = true; });
    run_events_until([&] { return ran; }, 2000);
    return ran && speech::fetches_in_flight() > 0;
  }

  // A double-click on `word` whose answer the server holds back until the
  // drill has moved on to `next`; returns when the fetch has ended.
  void double_click_then_move_on(Gate& gate, const Text& word, const Text& next) {
    g_current_word.set(word);
    label_double_clicked();
    ASSERT_TRUE(run_events_until([&] { return server_->requests() == 1; }));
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

  QTemporaryDir dir_;
  std::string audio_dir_;
  FakeUi ui_;
  std::unique_ptr<LocalHttpServer> server_;
  std::vector<std::string> played_;
  bool topmost_during_box_ = true;
};

TEST_F(PronunciationTest, FirstDoubleClickFetchesAndCachesLaterOnesOnlyPlay) {
  serve_body("mp3 of ice cream");
  g_current_word.set("ice cream");

  label_double_clicked();
  EXPECT_EQ(speech::fetches_in_flight(), 1);  // returned before the answer came
  ASSERT_TRUE(settle());
  ASSERT_EQ(server_->targets(), std::vector<std::string>{std::string(kQuery) + "ice+cream"});
  EXPECT_EQ(content("ice cream"), "mp3 of ice cream");
  EXPECT_EQ(cache_entries(), std::vector<std::string>{"ice cream.mp3"});  // no temporary file left
  EXPECT_EQ(played_, std::vector<std::string>{audio_dir_ + "ice cream.mp3"});

  label_double_clicked();
  label_double_clicked();
  EXPECT_EQ(speech::fetches_in_flight(), 0);
  EXPECT_EQ(played_.size(), 3u);
  EXPECT_EQ(server_->requests(), 1);
  EXPECT_TRUE(ui_.label_tip.empty());
}

TEST_F(PronunciationTest, DoubleClicksDuringAFetchStartNoOther) {
  Gate gate;
  serve([&gate](const std::string&) {
    gate.wait();
    return answer(200, "mp3");
  });
  g_current_word.set("decline");

  label_double_clicked();
  ASSERT_TRUE(run_events_until([&] { return server_->requests() == 1; }));
  EXPECT_TRUE(loop_runs_during_fetch());
  label_double_clicked();
  label_double_clicked();
  EXPECT_EQ(speech::fetches_in_flight(), 1);
  EXPECT_TRUE(played_.empty());

  gate.open();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_->requests(), 1);
  EXPECT_EQ(content("decline"), "mp3");
  EXPECT_EQ(played_.size(), 1u);
}

TEST_F(PronunciationTest, EmptyCacheFileCountsAsMissing) {
  serve_body("fresh mp3");
  g_current_word.set("hello");
  put("hello", "");

  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_->requests(), 1);
  EXPECT_EQ(content("hello"), "fresh mp3");
  EXPECT_EQ(played_.size(), 1u);
}

TEST_F(PronunciationTest, FailedFetchWritesNothingSaysSoAndIsTriedAgain) {
  std::mutex m;
  Reply reply;
  // Each case's first answer waits until the test has seen the event loop run
  // with the fetch under way; a failure that came at once would end the fetch
  // before that could be seen.
  auto gate = std::make_shared<Gate>();
  serve([&](const std::string&) {
    std::shared_ptr<Gate> g;
    {
      std::lock_guard lock(m);
      g = gate;
    }
    g->wait();
    std::lock_guard lock(m);
    return reply;
  });
  auto answer_with = [&](Reply r) {
    std::lock_guard lock(m);
    reply = std::move(r);
    gate = std::make_shared<Gate>();
  };
  auto release = [&] {
    std::lock_guard lock(m);
    gate->open();
  };

  struct Case {
    const char* name;
    Reply reply;
    int timeout_ms;
  };
  const Case cases[] = {
      {"404 page", answer(404, "<html>Not Found</html>", "text/html"), 10'000},
      {"500 page", answer(500, "<html>Oops</html>", "text/html"), 10'000},
      {"empty 200", answer(200, ""), 10'000},
      {"reset connection", behave(Mode::Reset), 10'000},
      {"never answers", behave(Mode::Silent), 300},
      {"50 MB body", behave(Mode::Flood), 10'000},
      {"50 MB body announced", behave(Mode::FloodDeclared), 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer_with(c.reply);
    speech::set_fetch_limits({c.timeout_ms, http::Limits{}.max_body_bytes});
    ui_.label_tip.clear();
    ui_.result.clear();
    g_current_word.set(c.name);
    const int before = server_->requests();

    label_double_clicked();
    EXPECT_TRUE(loop_runs_during_fetch());
    release();
    ASSERT_TRUE(settle());
    const int after_first = server_->requests();
    EXPECT_GT(after_first, before);  // a reset connection is retried once by the client
    EXPECT_TRUE(cache_entries().empty());
    EXPECT_TRUE(played_.empty());
    EXPECT_FALSE(ui_.label_tip.empty());
    EXPECT_NE(ui_.result.find(ui_.label_tip), std::string::npos) << ui_.result;

    label_double_clicked();  // nothing was cached: asks again
    ASSERT_TRUE(settle());
    EXPECT_GT(server_->requests(), after_first);
  }

  // Once the service answers again, the word is cached and played, and the
  // notice goes away.
  answer_with(answer(200, "mp3 at last"));
  release();
  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_EQ(content("50 MB body announced"), "mp3 at last");
  EXPECT_EQ(played_.size(), 1u);
  EXPECT_TRUE(ui_.label_tip.empty());
}

TEST_F(PronunciationTest, RefusedConnectionWritesNothing) {
  std::string closed_base;
  {
    LocalHttpServer gone([](const std::string&) { return Reply{}; });
    closed_base = gone.base();
  }
  setenv("VOCAB_DRILL_SPEECH_BASE", closed_base.c_str(), 1);
  g_current_word.set("offline");

  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(cache_entries().empty());
  EXPECT_TRUE(played_.empty());
  EXPECT_FALSE(ui_.label_tip.empty());
}

TEST_F(PronunciationTest, UnwritableCacheDirectoryIsReportedAndRetried) {
  serve_body("mp3");
  audio_dir_ += "missing/";
  g_audio_dir.set(audio_dir_);
  g_current_word.set("word");

  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(played_.empty());
  EXPECT_FALSE(ui_.label_tip.empty());
  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_->requests(), 2);
}

TEST_F(PronunciationTest, AnswerForAWordNoLongerDrilledIsCachedNotPlayed) {
  Gate gate;
  serve([&gate](const std::string&) {
    gate.wait();
    return answer(200, "mp3 of first");
  });
  double_click_then_move_on(gate, "first", "second");
  EXPECT_EQ(content("first"), "mp3 of first");
  EXPECT_TRUE(played_.empty());
}

TEST_F(PronunciationTest, AFailureIsSaidOnlyForTheWordOnThePromptAndGoesWithTheNextTry) {
  Gate gate;
  serve([&gate](const std::string& target) {
    if (target.find("first") != std::string::npos) gate.wait();
    return answer(404, "<html>Not Found</html>", "text/html");
  });
  // The learner has moved on before the failure comes: nothing is said.
  double_click_then_move_on(gate, "first", "second");
  EXPECT_TRUE(ui_.label_tip.empty());
  EXPECT_TRUE(ui_.result.empty());

  // A failure for the word on the prompt is said; playing a cached word
  // afterwards takes the notice away.
  label_double_clicked();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(ui_.label_tip.empty());
  put("second", "mp3");
  label_double_clicked();
  EXPECT_TRUE(ui_.label_tip.empty());
  EXPECT_EQ(played_, std::vector<std::string>{path_of("second")});
}

TEST_F(PronunciationTest, TheServerGetsTheWordAsEncoded) {
  // What leaves the program, byte for byte in the request line; a tilde may
  // go out unescaped, which is the same URL (RFC 3986: unreserved).
  serve_body("mp3");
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
  serve_body("mp3 of Named decline");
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

    label_right_released();
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, kRepairPrompt);
    EXPECT_EQ(ui_.boxes[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(ui_.boxes[0].title, texts().box_title);
    EXPECT_FALSE(topmost_during_box_);
    EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false, true}));
    EXPECT_TRUE(ui_.topmost_on);

    ASSERT_TRUE(settle());
    EXPECT_EQ(server_->requests(), before + 1);
    EXPECT_EQ(server_->targets().back(), std::string(kQuery) + "Named%20decline");
    EXPECT_EQ(content("decline"), "mp3 of Named decline");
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

TEST_F(PronunciationTest, FailedRepairKeepsTheOldFile) {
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
    EXPECT_GT(server_->requests(), before);
    before = server_->requests();
    EXPECT_EQ(content("decline"), "old mp3");
    EXPECT_EQ(cache_entries(), std::vector<std::string>{"decline.mp3"});
    EXPECT_FALSE(ui_.label_tip.empty());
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
  ASSERT_TRUE(run_events_until([&] { return server_->requests() == 1; }));
  label_right_released();
  ASSERT_TRUE(run_events_until([&] { return content("decline") == "repaired"; }));
  plain.open();  // the older answer comes last and must not win
  ASSERT_TRUE(settle());
  EXPECT_EQ(content("decline"), "repaired");
  EXPECT_EQ(played_.size(), 1u);
}

}  // namespace
}  // namespace vd
