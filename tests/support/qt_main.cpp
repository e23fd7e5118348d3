// main() of the tests that drive Qt: the application object must exist before
// any test runs. They need no display (the offscreen platform), not even
// while CTest reads the test list at build time.
#include <QApplication>
#include <gtest/gtest.h>

// Under LeakSanitizer: the audio stack's libraries keep allocations of their
// own until the process ends (PulseAudio's client, probed even when no server
// runs, and GLib's per-thread caches under GStreamer).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpulse.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgstreamer-1.0.so\n";
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
