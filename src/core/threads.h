// Threads of the program. None is joined: they run detached, and the process
// ends with the main window. The count of running ones lets tests wait until
// every worker they started has finished.
#pragma once

#include <functional>

namespace vd {

void start_thread(std::function<void()> body);
int running_threads();
// Waits until no thread started by start_thread runs; false after timeout_ms.
bool wait_threads_idle(long long timeout_ms);

}  // namespace vd
