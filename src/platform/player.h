// Sound output (Qt Multimedia). One player for the whole program, on the
// user-interface thread: a new play stops whatever is still playing, then
// plays its sound once in the background.
//
// Every sound is plain PCM by the time it is played: an MP3 file is decoded
// whole (libmpg123) first, and the samples go to a QAudioSink that pulls them
// from memory. Nothing on the way keeps a clock of its own, so no sample is
// ever dropped for being late: the sound server gets the whole clip, and the
// first sample is heard as soon as the server can play it. prepare() makes
// the connection to the sound server ahead of the first play and keeps a
// paused stream open for the run, so that the first play starts as fast as
// the later ones.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAudioSink;
class QBuffer;

namespace vd {

// Signed 16-bit PCM, channels interleaved.
struct Clip {
  int sample_rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;

  qint64 frames() const { return channels > 0 ? static_cast<qint64>(samples.size()) / channels : 0; }
  qint64 duration_ms() const { return sample_rate > 0 ? frames() * 1000 / sample_rate : 0; }
};

// The MP3 data decoded whole; nothing when it holds no MPEG audio frame.
std::optional<Clip> decode_mp3(std::string_view bytes);

class Player : public QObject {
  Q_OBJECT

 public:
  // The program's player. UI thread only.
  static Player& instance();

  // Connects to the sound server now and opens a paused stream that stays
  // open for the run, so that the first play waits neither for the
  // connection nor for a server output that has gone to sleep. Plays
  // nothing. Calling it again does nothing more.
  void prepare();

  // Stops any playback, then plays the MP3 file at `path` (UTF-8) once and
  // returns at once. The file is read afresh on every call.
  void play_file(const std::string& path);
  // Stops any playback, then plays the clip once; `source` names it in the
  // started() signal.
  void play(std::shared_ptr<const Clip> clip, const QString& source);
  void stop();

 signals:
  // A play has begun: its file's path, or the name given with the clip.
  void started(const QString& source);
  // Exactly one of these follows each play that is not cut short by a later
  // play or stop(): the clip was handed to the sound server whole and has had
  // the time to be heard, or it could not be played (a file that is missing,
  // empty or not MP3; no sound server).
  void ended();
  void failed(const QString& reason);

 private:
  Player();
  void start(const Clip& clip);
  void finish(bool reached_end, const QString& reason = {});
  void release();

  QAudioSink* sink_ = nullptr;
  QAudioSink* standby_ = nullptr;  // the paused stream of prepare()
  QBuffer* buffer_ = nullptr;
  QTimer end_timer_;      // the clip has had its time: ended()
  QTimer release_timer_;  // its stream is closed
  QElapsedTimer since_start_;
  qint64 clip_ms_ = 0;
  bool pending_ = false;  // a play has not yet reported ended() or failed()
  bool prepared_ = false;
};

// Plays an MP3 file on the program's player, from any thread (the call is
// handed to the UI thread when made elsewhere).
void play_mp3(const std::string& path);

}  // namespace vd
