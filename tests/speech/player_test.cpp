// Playback of real MP3 data made here, at test time, from espeak-ng and lame.
// There is no sound device on the test machines: GStreamer's automatic audio
// sink then falls back to a fake sink that still runs at the media's pace, so
// the file really plays to its end.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "event_loop.h"
#include "platform/files.h"
#include "platform/player.h"

namespace vd {
namespace {

using testing::run_events_for;
using testing::run_events_until;

bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Length in ms of a PCM WAV file (from its fmt and data chunks); -1 if unreadable.
long long wav_ms(const std::string& path) {
  const std::string w = slurp(path);
  auto u32 = [&](size_t at) {
    return static_cast<unsigned long long>(static_cast<unsigned char>(w[at])) |
           static_cast<unsigned long long>(static_cast<unsigned char>(w[at + 1])) << 8 |
           static_cast<unsigned long long>(static_cast<unsigned char>(w[at + 2])) << 16 |
           static_cast<unsigned long long>(static_cast<unsigned char>(w[at + 3])) << 24;
  };
  unsigned long long byte_rate = 0;
  for (size_t at = 12; at + 8 <= w.size();) {
    const std::string id = w.substr(at, 4);
    unsigned long long size = u32(at + 4);
    if (id == "fmt " && at + 20 <= w.size()) byte_rate = u32(at + 16);
    if (id == "data") {
      if (byte_rate == 0) return -1;
      if (at + 8 + size > w.size()) size = w.size() - at - 8;  // header written before the length was known
      return static_cast<long long>(size * 1000 / byte_rate);
    }
    at += 8 + size + (size & 1);
  }
  return -1;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tool("espeak-ng") || !have_tool("lame")) {
      GTEST_SKIP() << "espeak-ng and lame are needed to make the test's MP3 files (scripts/setup test installs them)";
    }
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override { Mp3Player::instance().stop(); }

  // Speaks `words` into <name>.mp3; returns its path, and the length of the
  // speech in ms through `ms`.
  std::string make_mp3(const std::string& name, const std::string& words, long long* ms = nullptr) {
    const std::string base = dir_.path().toStdString() + "/" + name;
    const std::string cmd =
        "espeak-ng -w '" + base + ".wav' '" + words + "' && lame --quiet '" + base + ".wav' '" + base + ".mp3'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    if (ms) *ms = wav_ms(base + ".wav");
    return base + ".mp3";
  }

  // What the player reported after a play().
  struct Outcome {
    int ended = 0, failed = 0;
    std::string reason;  // of the first failure
  };
  // Plays the file and runs the event loop until the player reports, and a
  // little longer, so that a second report would be seen too.
  Outcome play_and_wait(const std::string& path, int timeout_ms = 30'000) {
    Mp3Player& p = Mp3Player::instance();
    Outcome out;
    QObject context;
    QObject::connect(&p, &Mp3Player::ended, &context, [&] { ++out.ended; });
    QObject::connect(&p, &Mp3Player::failed, &context, [&](const QString& why) {
      if (out.failed++ == 0) out.reason = why.toStdString();
    });
    p.play(path);
    run_events_until([&] { return out.ended + out.failed > 0; }, timeout_ms);
    run_events_for(100);
    return out;
  }

  QTemporaryDir dir_;
};

TEST_F(PlayerTest, PlaysARealMp3ToItsEnd) {
  long long spoken = 0;
  const std::string mp3 = make_mp3("word", "pronunciation", &spoken);
  ASSERT_GT(spoken, 300);
  const Outcome out = play_and_wait(mp3);
  EXPECT_EQ(out.ended, 1) << out.reason;
  EXPECT_EQ(out.failed, 0);
  // Played through: as far as the speech goes (the encoder pads a little).
  EXPECT_NEAR(static_cast<double>(Mp3Player::instance().played_ms()), static_cast<double>(spoken), 150.0);
}

TEST_F(PlayerTest, ANewPlayStopsTheOneStillRunning) {
  long long long_ms = 0, short_ms = 0;
  const std::string long_mp3 = make_mp3("long", "this sentence takes a few seconds to say out loud", &long_ms);
  const std::string short_mp3 = make_mp3("short", "yes", &short_ms);
  ASSERT_GT(long_ms, short_ms + 1000);

  Mp3Player& p = Mp3Player::instance();
  p.play(long_mp3);
  run_events_for(200);
  const Outcome out = play_and_wait(short_mp3);
  EXPECT_EQ(out.ended, 1) << out.reason;
  EXPECT_EQ(p.current_path(), short_mp3);
  EXPECT_NEAR(static_cast<double>(p.played_ms()), static_cast<double>(short_ms), 150.0);

  // The first file never reports an end of its own.
  int late_ends = 0;
  QObject context;
  QObject::connect(&p, &Mp3Player::ended, &context, [&] { ++late_ends; });
  run_events_for(static_cast<int>(long_ms));
  EXPECT_EQ(late_ends, 0);
}

TEST_F(PlayerTest, AReplacedFilePlaysItsNewContent) {
  long long first_ms = 0, second_ms = 0;
  const std::string path = make_mp3("word", "hi", &first_ms);
  const std::string longer = make_mp3("longer", "a somewhat longer pronunciation", &second_ms);
  ASSERT_GT(second_ms, first_ms + 500);

  ASSERT_EQ(play_and_wait(path).ended, 1);
  EXPECT_NEAR(static_cast<double>(Mp3Player::instance().played_ms()), static_cast<double>(first_ms), 150.0);
  // What a repair does: the same path, new content, renamed into place.
  ASSERT_TRUE(files::write_atomic(path, slurp(longer)));
  ASSERT_EQ(play_and_wait(path).ended, 1);
  EXPECT_NEAR(static_cast<double>(Mp3Player::instance().played_ms()), static_cast<double>(second_ms), 150.0);
}

TEST_F(PlayerTest, WhatIsNotAudioFailsQuietlyAndThePlayerGoesOn) {
  const std::string dir = dir_.path().toStdString() + "/";
  ASSERT_TRUE(files::write_atomic(dir + "page.mp3", "<!DOCTYPE html><html><body>404 Not Found</body></html>\n"));
  ASSERT_TRUE(files::write_atomic(dir + "empty.mp3", ""));
  for (const char* name : {"page.mp3", "empty.mp3", "missing.mp3"}) {
    SCOPED_TRACE(name);
    const Outcome out = play_and_wait(dir + name, 10'000);
    EXPECT_EQ(out.ended, 0);
    EXPECT_EQ(out.failed, 1);
  }
  EXPECT_EQ(play_and_wait(make_mp3("after", "still works")).ended, 1);
}

}  // namespace
}  // namespace vd
