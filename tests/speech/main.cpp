// The speech tests need an application object: the network and the player
// live on its thread and answer through its event loop.
#include <gtest/gtest.h>

#include <QGuiApplication>

// Under LeakSanitizer: the audio stack's libraries keep allocations of their
// own until the process ends (PulseAudio's client, probed even when no server
// runs, and GLib's per-thread caches under GStreamer).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpulse.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgstreamer-1.0.so\n";
}

int main(int argc, char** argv) {
  // No display here, not even while the test list is read at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
