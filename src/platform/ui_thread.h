// Running code on the user-interface thread. Qt widgets may be touched only
// there; every window operation that other threads call goes through here.
#pragma once

#include <functional>
#include <type_traits>

namespace vd {

bool on_ui_thread();
// Runs f on the UI thread and returns when it has run: directly when already
// there, otherwise queued to the UI thread while the caller waits.
void run_on_ui(const std::function<void()>& f);
// Queues f to the UI thread and returns at once.
void post_to_ui(std::function<void()> f);

template <class F>
auto call_on_ui(F&& f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if constexpr (std::is_void_v<R>) {
    run_on_ui(std::forward<F>(f));
  } else {
    R result{};
    run_on_ui([&] { result = f(); });
    return result;
  }
}

}  // namespace vd
