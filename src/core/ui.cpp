#include "core/ui.h"

#include <atomic>

namespace vd {
namespace {
std::atomic<MainWindowOps*> g_ui{nullptr};
}

MainWindowOps& ui() { return *g_ui.load(); }
void set_ui(MainWindowOps* ops) { g_ui = ops; }

}  // namespace vd
