// The player against a real sound server (tests/support/sound_server.h):
// what reaches the sink, when, and for how long. The MP3 files are made here,
// at test time, from espeak-ng and lame.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/player.h"
#include "support/qt_wait.h"
#include "support/sound_server.h"

namespace vd {
namespace {

using testing::Heard;
using testing::pump_for;
using testing::pump_until;
using testing::SinkRecorder;
using testing::SoundServer;

bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

int loud_ms(const Clip& clip) {
  return testing::loud_ms(clip.samples.data(), clip.samples.size(), clip.sample_rate, clip.channels);
}

// A tone of `ms` milliseconds at 22.05 kHz, as the local voice hands over PCM.
std::shared_ptr<Clip> tone(int ms) {
  auto clip = std::make_shared<Clip>();
  clip->sample_rate = 22050;
  clip->channels = 1;
  for (int i = 0; i < clip->sample_rate * ms / 1000; ++i) {
    clip->samples.push_back(static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / clip->sample_rate)));
  }
  return clip;
}

// What the player reported after a play.
struct Outcome {
  int ended = 0, failed = 0;
  std::vector<std::string> started;
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tool("espeak-ng") || !have_tool("lame") || !have_tool("parec")) {
      GTEST_SKIP() << "espeak-ng, lame and pulseaudio-utils are needed (scripts/setup test installs them)";
    }
    ASSERT_TRUE(server().running()) << server().error();
    ASSERT_TRUE(dir_.isValid());
    Player& p = Player::instance();
    QObject::connect(&p, &Player::ended, &context_, [this] { ++out_.ended; });
    QObject::connect(&p, &Player::failed, &context_, [this] { ++out_.failed; });
    QObject::connect(&p, &Player::started, &context_,
                     [this](const QString& what) { out_.started.push_back(what.toStdString()); });
  }
  void TearDown() override { Player::instance().stop(); }

  static SoundServer& server() { return SoundServer::shared(); }
  static SinkRecorder& ready_recorder() {
    EXPECT_TRUE(server().recorder().wait_ready());
    return server().recorder();
  }

  // Speaks `words` into <name>.mp3 and returns its path.
  std::string make_mp3(const std::string& name, const std::string& words) {
    const std::string base = dir_.path().toStdString() + "/" + name;
    const std::string cmd = "env -u PULSE_SERVER espeak-ng -w '" + base + ".wav' '" + words + "' && lame --quiet '" +
                            base + ".wav' '" + base + ".mp3'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return base + ".mp3";
  }
  static int loud_ms_of(const std::string& mp3) {
    const std::optional<Clip> clip = decode_mp3(files::read(mp3).value_or(""));
    EXPECT_TRUE(clip.has_value()) << mp3;
    return clip ? loud_ms(*clip) : 0;
  }

  // Runs the event loop while the recorder listens to what follows `since`.
  static Heard listen(SinkRecorder& recorder, SinkRecorder::Clock::time_point since) {
    return recorder.listen(since, 5000, [] { pump_for(10); });
  }
  // Everything of the clip came out, and no more.
  static void expect_whole(const Heard& heard, int expected_ms) {
    EXPECT_TRUE(heard.heard());
    EXPECT_GE(heard.sound_ms, expected_ms * 9 / 10 - 20) << "expected about " << expected_ms << " ms";
    EXPECT_LE(heard.sound_ms, expected_ms * 11 / 10 + 20) << "expected about " << expected_ms << " ms";
  }

  QTemporaryDir dir_;
  QObject context_;
  Outcome out_;
};

TEST_F(PlayerTest, DecodesMp3AndRefusesWhatIsNot) {
  const std::optional<Clip> clip = decode_mp3(files::read(make_mp3("word", "pronunciation")).value_or(""));
  ASSERT_TRUE(clip.has_value());
  EXPECT_GT(clip->sample_rate, 0);
  EXPECT_GE(clip->channels, 1);
  EXPECT_GT(loud_ms(*clip), 300);
  for (const std::string& not_mp3 :
       {std::string(), std::string("<!DOCTYPE html><html><body>404</body></html>\n"), std::string(4096, 'x')}) {
    EXPECT_FALSE(decode_mp3(not_mp3).has_value()) << not_mp3.substr(0, 20);
  }
}

// The program prepares the player at start-up; its first play, and every
// later one, is heard at once and whole (the test runs in a process of its own).
TEST_F(PlayerTest, FirstAndLaterPlaysOfARunAreHeardWholeAndQuickly) {
  const std::string mp3 = make_mp3("decline", "decline");
  const int expected = loud_ms_of(mp3);
  Player::instance().prepare();
  SinkRecorder& recorder = ready_recorder();
  for (int play = 0; play < 3; ++play) {
    SCOPED_TRACE("play " + std::to_string(play));
    const auto click = SinkRecorder::Clock::now();
    Player::instance().play_file(mp3);
    const Heard heard = listen(recorder, click);
    expect_whole(heard, expected);
    EXPECT_LT(heard.first_sound_ms, 500);
    EXPECT_TRUE(pump_until([&] { return out_.ended == play + 1; }));
  }
  EXPECT_EQ(out_.ended, 3);
  EXPECT_EQ(out_.failed, 0);
}

// The server's streams (sink inputs): for each, whether it is paused
// (corked). Read with pactl from the test's own server.
std::vector<bool> corked_streams() {
  std::vector<bool> out;
  FILE* p = ::popen("pactl list sink-inputs 2>/dev/null", "r");
  if (!p) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    const std::string l(line);
    if (l.find("Corked: yes") != std::string::npos) out.push_back(true);
    if (l.find("Corked: no") != std::string::npos) out.push_back(false);
  }
  ::pclose(p);
  return out;
}

// A server output that no stream has kept awake takes a new stream only at
// the end of the long block it renders meanwhile: the preparation opens a
// stream that stays for the run, paused and silent, and the plays come and
// go beside it.
TEST_F(PlayerTest, PreparingKeepsOneSilentPausedStreamBesideThePlays) {
  const std::string mp3 = make_mp3("decline", "decline");
  SinkRecorder& recorder = ready_recorder();
  ASSERT_EQ(corked_streams(), std::vector<bool>{}) << "a stream before the preparation";
  const auto prepared = SinkRecorder::Clock::now();
  Player::instance().prepare();
  Player::instance().prepare();
  EXPECT_TRUE(pump_until([] { return !corked_streams().empty(); }));
  EXPECT_EQ(corked_streams(), std::vector<bool>{true});
  EXPECT_FALSE(recorder.listen(prepared, 1000).heard());

  const auto click = SinkRecorder::Clock::now();
  Player::instance().play_file(mp3);
  EXPECT_TRUE(pump_until([] { return corked_streams().size() == 2; }));
  std::vector<bool> during = corked_streams();
  std::sort(during.begin(), during.end());
  EXPECT_EQ(during, (std::vector<bool>{false, true}));
  expect_whole(listen(recorder, click), loud_ms_of(mp3));
  Player::instance().stop();
  EXPECT_TRUE(pump_until([] { return corked_streams().size() == 1; }));
  EXPECT_EQ(corked_streams(), std::vector<bool>{true});
}

// A sound server may start a stream late (a device waking from idle, say):
// the clip then starts late, but whole; none of it is skipped for being late.
TEST_F(PlayerTest, AClipIsHeardWholeWhenTheServerStartsItLate) {
  const std::string mp3 = make_mp3("decline", "decline");
  SinkRecorder& recorder = ready_recorder();
  Player::instance().prepare();
  ASSERT_TRUE(server().suspend_sink(true));
  const auto click = SinkRecorder::Clock::now();
  Player::instance().play_file(mp3);
  pump_for(1000);
  ASSERT_TRUE(server().suspend_sink(false));
  const Heard heard = listen(recorder, click);
  expect_whole(heard, loud_ms_of(mp3));
  EXPECT_GE(heard.first_sound_ms, 1000);
}

TEST_F(PlayerTest, PlaysClipsAndReplacedFilesWhole) {
  const std::string path = make_mp3("word", "hi");
  const std::string longer = make_mp3("longer", "a somewhat longer pronunciation");
  const int short_ms = loud_ms_of(path), long_ms = loud_ms_of(longer);
  ASSERT_GT(long_ms, short_ms + 300);
  const std::shared_ptr<Clip> beep = tone(400);
  SinkRecorder& recorder = ready_recorder();

  auto play_whole = [&](const std::function<void()>& play, int expected_ms) {
    const int ends = out_.ended;
    const auto click = SinkRecorder::Clock::now();
    play();
    expect_whole(listen(recorder, click), expected_ms);
    EXPECT_TRUE(pump_until([&] { return out_.ended == ends + 1; }));
  };
  play_whole([&] { Player::instance().play(beep, "beep"); }, loud_ms(*beep));
  play_whole([&] { Player::instance().play_file(path); }, short_ms);
  // What a repair does: the same path, new content, renamed into place.
  ASSERT_TRUE(files::write_atomic(path, files::read(longer).value_or("")));
  play_whole([&] { Player::instance().play_file(path); }, long_ms);
  EXPECT_EQ(out_.started, (std::vector<std::string>{"beep", path, path}));
  EXPECT_EQ(out_.failed, 0);
}

TEST_F(PlayerTest, ANewPlayStopsTheOneStillRunning) {
  const std::string long_mp3 = make_mp3("long", "this sentence takes a few seconds to say out loud");
  const std::string short_mp3 = make_mp3("short", "yes");
  const int short_ms = loud_ms_of(short_mp3);
  SinkRecorder& recorder = ready_recorder();

  Player::instance().play_file(long_mp3);
  pump_for(400);
  const auto click = SinkRecorder::Clock::now();
  Player::instance().play_file(short_mp3);
  // After the second play, only the short word is heard: the long sentence
  // stopped (what was already on its way may still sound for a moment).
  const Heard heard = listen(recorder, click);
  EXPECT_LE(heard.sound_ms, short_ms + 150);
  EXPECT_GE(heard.sound_ms, short_ms * 9 / 10 - 20);
  pump_for(300);
  EXPECT_EQ(out_.ended, 1);  // the first play never reports an end of its own
}

TEST_F(PlayerTest, WhatIsNotAudioFailsQuietlyAndThePlayerGoesOn) {
  const std::string dir = dir_.path().toStdString() + "/";
  ASSERT_TRUE(files::write_atomic(dir + "page.mp3", "<!DOCTYPE html><html><body>404 Not Found</body></html>\n"));
  ASSERT_TRUE(files::write_atomic(dir + "empty.mp3", ""));
  SinkRecorder& recorder = ready_recorder();
  const auto click = SinkRecorder::Clock::now();
  for (const char* name : {"page.mp3", "empty.mp3", "missing.mp3"}) {
    Player::instance().play_file(dir + name);
    Player::instance().play(std::make_shared<Clip>(), name);
  }
  EXPECT_EQ(out_.failed, 6);
  EXPECT_EQ(out_.ended, 0);
  EXPECT_FALSE(recorder.listen(click, 1000).heard());

  const std::string after = make_mp3("after", "still works");
  const auto again = SinkRecorder::Clock::now();
  Player::instance().play_file(after);
  expect_whole(listen(recorder, again), loud_ms_of(after));
}

}  // namespace
}  // namespace vd
