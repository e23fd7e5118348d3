// HTTP GET (Qt Network), asynchronous: the request runs while the event loop
// goes on, and its outcome comes back to the user-interface thread. Every
// request has a deadline and a cap on the body it will take.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vd::http {

struct Limits {
  int timeout_ms = 10'000;                   // the whole request, first byte to last
  int64_t max_body_bytes = 4 * 1024 * 1024;  // a larger body fails the request
};

struct Response {
  bool ok = false;    // a 2xx status, and the whole body arrived within the limits
  int status = 0;     // the HTTP status; 0 when none was received
  std::string body;   // the body as received; empty unless ok
  std::string error;  // what went wrong, when !ok (for tests and diagnostics)
};

// Starts a GET of `url` (redirects followed, TLS certificates verified, no
// cookies sent or kept). `done` runs exactly once, on the UI thread, and never
// before get() has returned. Call on the UI thread.
void get(const std::string& url, std::function<void(Response)> done, Limits limits = {});

}  // namespace vd::http
