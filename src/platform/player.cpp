#include "platform/player.h"

#include <mpg123.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <algorithm>

#include "platform/files.h"
#include "platform/ui_thread.h"

namespace vd {
namespace {

// The sound server's buffer holds up to this much of a clip, so a busy event
// loop cannot starve a word midway; the clip starts once that much (or the
// whole clip, when shorter) has been handed over, which takes milliseconds.
constexpr qint64 kMaxBufferMs = 2000;
// After the last sample has been handed over, a clip counts as heard once it
// has had its time and this much more (the server's own delay).
constexpr qint64 kTailMs = 400;
// Its stream is closed only this much later (unless a new play comes first):
// a server that started it late still plays it to the end.
constexpr int kLingerMs = 5000;
// The buffer of the stream that stays open for the whole run (see prepare()):
// the server wakes for its output at about this pace while the program runs.
constexpr qint64 kStandbyBufferMs = 40;

struct HandleDeleter {
  void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};

}  // namespace

std::optional<Clip> decode_mp3(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, nullptr));
  mpg123_handle* h = handle.get();
  if (!h) return std::nullopt;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // 16-bit samples, at the stream's own rate and channel count.
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(h) != MPG123_OK) return std::nullopt;
  if (mpg123_feed(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != MPG123_OK) {
    return std::nullopt;
  }

  Clip clip;
  for (;;) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t size = 0;
    const int result = mpg123_decode_frame(h, &frame, &audio, &size);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(h, &rate, &channels, &encoding);
      // A stream that changes its format midway ends where it changes.
      if (!clip.samples.empty() && (rate != clip.sample_rate || channels != clip.channels)) break;
      clip.sample_rate = static_cast<int>(rate);
      clip.channels = channels;
      continue;
    }
    if (result != MPG123_OK) break;  // the end of the data, or what follows is not audio
    const auto* samples = reinterpret_cast<const int16_t*>(audio);
    clip.samples.insert(clip.samples.end(), samples, samples + size / sizeof(int16_t));
  }
  if (clip.samples.empty() || clip.sample_rate <= 0 || clip.channels <= 0) return std::nullopt;
  return clip;
}

Player& Player::instance() {
  // Owned by the application object, so it goes away with the event loop's
  // thread rather than after it, at static destruction.
  static Player* player = new Player;
  return *player;
}

Player::Player() : QObject(QCoreApplication::instance()) {
  end_timer_.setSingleShot(true);
  connect(&end_timer_, &QTimer::timeout, this, [this] { finish(true); });
  release_timer_.setSingleShot(true);
  connect(&release_timer_, &QTimer::timeout, this, [this] { release(); });
}

void Player::prepare() {
  if (prepared_) return;
  prepared_ = true;
  // Loads the multimedia backend and connects to the sound server, which is
  // what a first play would otherwise wait for.
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  // A server whose output has had no stream for a while renders it in long
  // blocks (seconds on a null sink) and takes a new stream only at the end of
  // the block under way: a first play would wait up to that long, every later
  // one (its output awake) none. A stream of our own, opened now and paused
  // at once, keeps the output at a short pace for the whole run, so that the
  // first play starts like the others. Paused, it plays nothing and lets the
  // server suspend an idle device.
  QAudioFormat format;
  format.setSampleRate(22050);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  standby_ = new QAudioSink(device, format, this);
  standby_->setBufferSize(static_cast<qsizetype>(format.bytesForDuration(kStandbyBufferMs * 1000)));
  standby_->start();  // pushed to, never written: silent
  standby_->suspend();
}

void Player::play_file(const std::string& path) {
  stop();
  pending_ = true;
  emit started(QString::fromStdString(path));
  const std::optional<std::string> bytes = files::read(path);
  if (!bytes) {
    finish(false, QStringLiteral("cannot read the file"));
    return;
  }
  const std::optional<Clip> clip = decode_mp3(*bytes);
  if (!clip) {
    finish(false, QStringLiteral("not MP3 data"));
    return;
  }
  start(*clip);
}

void Player::play(std::shared_ptr<const Clip> clip, const QString& source) {
  stop();
  pending_ = true;
  emit started(source);
  if (!clip || clip->samples.empty() || clip->sample_rate <= 0 || clip->channels <= 0) {
    finish(false, QStringLiteral("empty clip"));
    return;
  }
  start(*clip);
}

void Player::start(const Clip& clip) {
  prepare();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) {
    finish(false, QStringLiteral("no sound output"));
    return;
  }
  QAudioFormat format;
  format.setSampleRate(clip.sample_rate);
  format.setChannelCount(clip.channels);
  format.setSampleFormat(QAudioFormat::Int16);

  const qint64 bytes = static_cast<qint64>(clip.samples.size() * sizeof(int16_t));
  buffer_ = new QBuffer(this);
  buffer_->setData(reinterpret_cast<const char*>(clip.samples.data()), bytes);
  buffer_->open(QIODevice::ReadOnly);
  sink_ = new QAudioSink(device, format, this);
  const qint64 max_buffer = format.bytesForDuration(kMaxBufferMs * 1000);
  sink_->setBufferSize(static_cast<qsizetype>(std::min(bytes, max_buffer)));
  clip_ms_ = clip.duration_ms();

  connect(sink_, &QAudioSink::stateChanged, this, [this, sink = sink_](QAudio::State state) {
    if (sink != sink_) return;
    if (state == QAudio::IdleState && sink->error() == QAudio::NoError) {
      // Every sample has been handed over; the server still plays what it
      // holds. The play has ended once that has had the time to be heard.
      end_timer_.start(static_cast<int>(std::max<qint64>(clip_ms_ - since_start_.elapsed(), 0) + kTailMs));
    } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
      finish(false, QStringLiteral("sound output error %1").arg(static_cast<int>(sink->error())));
    }
  });
  since_start_.start();
  sink_->start(buffer_);
  if (sink_ && sink_->error() != QAudio::NoError && sink_->state() == QAudio::StoppedState) {
    finish(false, QStringLiteral("cannot open the sound output"));
  }
}

void Player::stop() {
  pending_ = false;
  end_timer_.stop();
  release();
}

void Player::release() {
  release_timer_.stop();
  if (sink_) {
    sink_->disconnect(this);
    sink_->stop();
    sink_->deleteLater();  // its destructor runs an event loop: never inside its own signal
    sink_ = nullptr;
  }
  if (buffer_) {
    buffer_->deleteLater();
    buffer_ = nullptr;
  }
}

void Player::finish(bool reached_end, const QString& reason) {
  end_timer_.stop();
  if (reached_end) {
    release_timer_.start(kLingerMs);
  } else {
    release();
  }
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
    Player::instance().play_file(path);
  } else {
    post_to_ui([path] { Player::instance().play_file(path); });
  }
}

}  // namespace vd
