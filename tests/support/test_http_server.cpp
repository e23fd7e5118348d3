// The tests' HTTP server (local_http_server.h) as a program, for the shell
// end-to-end tests.
//
// Usage: test_http_server DIR
//
// Prints its port on a line of its own and serves 127.0.0.1 until it is
// killed. It appends every request target, one a line, to DIR/requests, and
// reads DIR/mode at every request to know how to answer:
//   answer (or no such file)  200 with the body below
//   silent                    reads the request and never answers
//   reset                     resets the connection
//   404                       404 with a small HTML page
//   empty                     200 with an empty body
// The body is the file in DIR/www whose name occurs in the request target, the
// longest such name winning (so "Named%20decline" before "decline"); when no
// name occurs, the answer is 404.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "local_http_server.h"

namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::mutex log_mutex;
  using vd::testing::LocalHttpServer;
  LocalHttpServer server([&](const std::string& target) {
    {
      std::lock_guard lock(log_mutex);
      std::ofstream(dir / "requests", std::ios::app) << target << '\n';
    }
    std::string mode = slurp(dir / "mode");
    while (!mode.empty() && (mode.back() == '\n' || mode.back() == ' ')) mode.pop_back();
    LocalHttpServer::Reply reply;
    if (mode == "silent") {
      reply.mode = LocalHttpServer::Mode::Silent;
    } else if (mode == "reset") {
      reply.mode = LocalHttpServer::Mode::Reset;
    } else if (mode == "empty") {
      reply.body.clear();
    } else {
      std::string best;
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(dir / "www", ignored)) {
        const std::string name = entry.path().filename().string();
        if (target.find(name) != std::string::npos && name.size() > best.size()) best = name;
      }
      if (mode == "404" || best.empty()) {
        reply.status = 404;
        reply.content_type = "text/html";
        reply.body = "<html><body>404 Not Found</body></html>\n";
      } else {
        reply.body = slurp(dir / "www" / best);
      }
    }
    return reply;
  });
  if (!server.running()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("%d\n", server.port());
  std::fflush(stdout);
  for (;;) ::pause();
}
