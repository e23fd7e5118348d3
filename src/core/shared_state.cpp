#include "core/shared_state.h"

namespace vd {

Shared<Text> g_current_word;
Shared<Text> g_current_meaning;
std::atomic<int32_t> g_current_index{0};
Shared<std::string> g_audio_dir;
std::atomic<int32_t> g_attempts{0};
std::atomic<int32_t> g_nonstop_count{0};

namespace {
Shared<std::string> g_data_dir{std::string(".")};
}

std::string data_dir() { return g_data_dir.get(); }
void set_data_dir(const std::string& dir) { g_data_dir.set(dir); }

void reset_shared_state() {
  g_current_word.set({});
  g_current_meaning.set({});
  g_current_index = 0;
  g_audio_dir.set({});
  g_attempts = 0;
  g_nonstop_count = 0;
}

}  // namespace vd
