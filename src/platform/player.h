// MP3 playback (Qt Multimedia). One player for the whole program, made on
// first use on the user-interface thread and kept there: a new play() stops
// whatever is still playing, then plays the file once in the background.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QAudioOutput;
class QMediaPlayer;

namespace vd {

class Mp3Player : public QObject {
  Q_OBJECT

 public:
  // The program's player. UI thread only.
  static Mp3Player& instance();

  // Stops any playback, then starts playing the file at `path` (UTF-8) once
  // and returns at once. The file is opened afresh even when it is the one
  // played last, so a file replaced since then plays its new content.
  void play(const std::string& path);
  void stop();

  // The file given to the last play(), empty before the first.
  std::string current_path() const { return current_; }
  // How far, in milliseconds of the media, the last play() has got: at its
  // end, the length of what was played. (The backend does not always find
  // out the length of a file up front; the position it reports does not lie.)
  qint64 played_ms() const { return played_; }

 signals:
  // Exactly one of these follows each play() that is not cut short by a
  // later play() or stop(): the file was played to its end, or it could not
  // be played (missing, empty, not audio, no way to output it).
  void ended();
  void failed(const QString& reason);

 private:
  Mp3Player();
  void finish(bool reached_end, const QString& reason = {});

  QMediaPlayer* media_ = nullptr;
  QAudioOutput* output_ = nullptr;
  std::string current_;
  qint64 played_ = 0;
  bool pending_ = false;  // a play() has not yet reported ended() or failed()
};

// Plays an MP3 file on the program's player, from any thread (the call is
// handed to the UI thread when made elsewhere).
void play_mp3(const std::string& path);

}  // namespace vd
