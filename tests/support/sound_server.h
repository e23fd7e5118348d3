// Real sound for tests: a PulseAudio server of the test's own, with a null
// sink, and a recorder of that sink's monitor (parec). A sound played by the
// program reaches the sink as it would reach a loudspeaker; the recording
// tells when it was heard and for how long.
//
//   SoundServer& server = SoundServer::shared();   // before anything plays
//   SinkRecorder& recorder = server.recorder();    // started with the server
//   recorder.wait_ready();                         // some silence recorded
//   const auto click = SinkRecorder::Clock::now();
//   ... play something ...
//   const Heard heard = recorder.listen(click);
//
// The server runs in a temporary XDG_RUNTIME_DIR, as a child of the test
// process (it also ends when that process dies), and is stopped by its process
// id. PULSE_SERVER points this process and its children at it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vd::testing {

// ---- Levels: a sound is "heard" in a 10 ms window whose RMS reaches kLoud.

inline constexpr int kWindowMs = 10;
inline constexpr double kLoud = 300.0;  // of 32767; speech is well above, a null sink's silence is 0

// RMS of each 10 ms window of 16-bit mono samples.
inline std::vector<double> window_rms(const int16_t* samples, size_t count, int rate) {
  const size_t window = static_cast<size_t>(rate) * kWindowMs / 1000;
  std::vector<double> out;
  for (size_t at = 0; window > 0 && at + window <= count; at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    out.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  return out;
}

// How long (ms) a clip is loud: its windows at or above `level`. The same
// measure as Heard::sound_ms, for comparing what was played with what was heard.
inline int loud_ms(const int16_t* samples, size_t count, int rate, int channels = 1, double level = kLoud) {
  std::vector<int16_t> mono(count / static_cast<size_t>(channels));
  for (size_t f = 0; f < mono.size(); ++f) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) sum += samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
    mono[f] = static_cast<int16_t>(sum / channels);
  }
  const std::vector<double> rms = window_rms(mono.data(), mono.size(), rate);
  return static_cast<int>(std::count_if(rms.begin(), rms.end(), [&](double r) { return r >= level; })) * kWindowMs;
}

// ---- The recorder.

// What was heard after a moment: when the first loud window arrived (ms after
// the moment; -1 when nothing was heard) and how long it was loud in all.
struct Heard {
  double first_sound_ms = -1;
  int sound_ms = 0;
  bool heard() const { return first_sound_ms >= 0; }
};

class SinkRecorder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRate = 16000;
  static constexpr size_t kWindow = kRate * kWindowMs / 1000;
  static constexpr size_t kSilenceWindows = 30;

  // Starts recording a sink's monitor source (mono, 16 kHz) in the background.
  // The loudest of its first `silence_windows` windows is the silence that
  // sounds are measured against; with 0 it is taken to be 0 (a null sink's),
  // and a sound is told from the very first window: for a recorder started
  // just before the sound, which must not wake the sink ahead of it by
  // waiting for data.
  explicit SinkRecorder(const std::string& monitor, size_t silence_windows = kSilenceWindows)
      : silence_windows_(silence_windows) {
    int out[2];
    if (::pipe(out) != 0) return;
    const std::string device = "--device=" + monitor;
    const std::string rate = "--rate=" + std::to_string(kRate);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execlp("parec", "parec", device.c_str(), "--format=s16le", "--channels=1", rate.c_str(), "--latency-msec=10",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    fd_ = out[0];
    if (pid_ > 0) reader_ = std::thread([this] { read_loop(); });
  }

  ~SinkRecorder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();  // parec's end closes the pipe
    if (fd_ >= 0) ::close(fd_);
  }
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;

  // Waits until some silence has been recorded: the level that sounds are
  // measured against. (The monitor of an idle null sink may take a couple
  // of seconds to deliver its first data; then it runs in real time.)
  bool wait_ready(int timeout_ms = 10'000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
      {
        std::lock_guard lock(m_);
        if (windows_.size() >= silence_windows_) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The loudest 10 ms of the silence recorded at the start.
  double silence() const {
    std::lock_guard lock(m_);
    return silence_;
  }

  // What was heard after `since`: waits until a sound has been followed by
  // `quiet_ms` of silence, or `wait_ms` have passed since `since`. While it
  // waits it calls `idle` (say, to run an event loop for a few ms), or sleeps.
  Heard listen(Clock::time_point since, int wait_ms = 5000, const std::function<void()>& idle = {},
               int quiet_ms = 500) {
    const auto deadline = since + std::chrono::milliseconds(wait_ms);
    for (;;) {
      const bool time_up = Clock::now() >= deadline;
      bool ended = false;
      const Heard heard = measure(since, quiet_ms, &ended);
      if (time_up || ended) return heard;
      if (idle) {
        idle();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }

 private:
  void read_loop() {
    char buf[4096];
    std::string pending;  // bytes of a window not yet complete
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      const auto now = Clock::now();
      pending.append(buf, static_cast<size_t>(n));
      std::lock_guard lock(m_);
      while (pending.size() >= kWindow * 2) {
        int16_t samples[kWindow];
        std::memcpy(samples, pending.data(), sizeof samples);
        pending.erase(0, sizeof samples);
        const double rms = window_rms(samples, kWindow, kRate).front();
        windows_.push_back({rms, now});
        if (windows_.size() <= silence_windows_) silence_ = std::max(silence_, rms);
      }
    }
  }

  Heard measure(Clock::time_point since, int quiet_ms, bool* ended) {
    std::lock_guard lock(m_);
    // Heard: clearly above the silence recorded at the start.
    const double level = std::max(kLoud, silence_ * 8);
    auto w = std::lower_bound(windows_.begin(), windows_.end(), since,
                              [](const Window& x, Clock::time_point t) { return x.arrived < t; });
    Heard heard;
    size_t after_last_loud = 0;
    for (; w != windows_.end(); ++w) {
      ++after_last_loud;
      if (w->rms < level) continue;
      if (!heard.heard()) heard.first_sound_ms = std::chrono::duration<double, std::milli>(w->arrived - since).count();
      heard.sound_ms += kWindowMs;
      after_last_loud = 0;
    }
    *ended = heard.heard() && after_last_loud * kWindowMs >= static_cast<size_t>(quiet_ms);
    return heard;
  }

  struct Window {
    double rms;
    Clock::time_point arrived;  // when the data that completed it was read
  };
  const size_t silence_windows_;
  mutable std::mutex m_;
  std::vector<Window> windows_;
  double silence_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
};

// ---- The server.

class SoundServer {
 public:
  static constexpr const char* kSink = "vd_test_sink";

  SoundServer() {
    char dir[] = "/tmp/vd-sound-XXXXXX";
    if (!::mkdtemp(dir)) {
      error_ = "mkdtemp failed";
      return;
    }
    dir_ = dir;
    const std::string socket = dir_ + "/native";
    const std::string log = dir_ + "/log";
    // Everything the child needs is made before fork(): between fork and exec
    // a threaded process may not allocate.
    const std::vector<std::string> args = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--use-pid-file=no",
        "--log-target=stderr",
        std::string("--load=module-null-sink sink_name=") + kSink,
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
    };
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_};
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ < 0) {
      error_ = "fork failed";
      return;
    }
    // Ready once its socket takes a connection.
    for (int i = 0; i < 200 && !accepts(socket); ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = "pulseaudio ended at once (is it installed? scripts/setup test)";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!accepts(socket)) {
      error_ = "pulseaudio did not come up";
      return;
    }
    address_ = "unix:" + socket;
    ::setenv("PULSE_SERVER", address_.c_str(), 1);
    recorder_ = std::make_unique<SinkRecorder>(monitor());
  }

  ~SoundServer() {
    recorder_.reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      bool gone = false;
      for (int i = 0; i < 100 && !gone; ++i) {
        gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!gone) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // The server of this test process: started on first use (before anything
  // in the process has used sound) and stopped when the process ends.
  static SoundServer& shared() {
    static SoundServer server;
    return server;
  }

  bool running() const { return !address_.empty(); }
  // A recorder of the sink, started with the server (see SinkRecorder).
  SinkRecorder& recorder() { return *recorder_; }
  // Stops that recorder for good: a recorder keeps the sink's output awake
  // at its own short pace, which hides how long a stream waits for an output
  // that nothing else keeps awake. recorder() may not be called after it.
  void stop_recorder() { recorder_.reset(); }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  // Suspends the sink, as a sound server does with an idle device, or wakes
  // it: a stream played meanwhile starts only when it wakes.
  bool suspend_sink(bool suspended) const {
    const std::string cmd = std::string("pactl suspend-sink ") + kSink + (suspended ? " 1" : " 0");
    return std::system(cmd.c_str()) == 0;
  }
  std::string monitor() const { return std::string(kSink) + ".monitor"; }

 private:
  static bool accepts(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
  }

  std::string dir_, address_, error_;
  pid_t pid_ = -1;
  std::unique_ptr<SinkRecorder> recorder_;
};

}  // namespace vd::testing
