#include "platform/player.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>

#include "platform/ui_thread.h"

namespace vd {

Mp3Player& Mp3Player::instance() {
  // Owned by the application object, so it goes away with the event loop's
  // thread rather than after it, at static destruction.
  static Mp3Player* player = new Mp3Player;
  return *player;
}

Mp3Player::Mp3Player() : QObject(QCoreApplication::instance()) {
  media_ = new QMediaPlayer(this);
  output_ = new QAudioOutput(this);
  media_->setAudioOutput(output_);
  media_->setLoops(1);

  connect(media_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) {
      // The end was reached: the whole file was played, even when position
      // reports were too few to show it (a sink without a clock decodes
      // faster than real time, and a busy event loop polls the position late).
      if (pending_) played_ = std::max({played_, media_->position(), media_->duration()});
      finish(true);
    }
    if (status == QMediaPlayer::InvalidMedia) finish(false, QStringLiteral("invalid media"));
  });
  connect(media_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
    if (pending_ && ms > played_) played_ = ms;
  });
  connect(media_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
    if (error != QMediaPlayer::NoError) finish(false, text.isEmpty() ? QStringLiteral("playback error") : text);
  });
}

void Mp3Player::play(const std::string& path) {
  stop();
  current_ = path;
  played_ = 0;
  pending_ = true;
  // Clearing the source first makes the backend reopen the file: setting the
  // same URL again would be ignored and replay what was loaded before.
  media_->setSource(QUrl());
  media_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  media_->play();
}

void Mp3Player::stop() {
  pending_ = false;
  media_->stop();
}

void Mp3Player::finish(bool reached_end, const QString& reason) {
  if (!pending_) return;
  pending_ = false;
  if (reached_end) {
    emit ended();
  } else {
    emit failed(reason);
  }
}

void play_mp3(const std::string& path) {
  if (on_ui_thread()) {
    Mp3Player::instance().play(path);
  } else {
    post_to_ui([path] { Mp3Player::instance().play(path); });
  }
}

}  // namespace vd
