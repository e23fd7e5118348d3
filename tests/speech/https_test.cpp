// The GET over TLS, against a server on 127.0.0.1 with a certificate made
// here: refused while the certificate is not trusted, fetched once it is.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>

#include "event_loop.h"
#include "platform/http.h"

namespace vd {
namespace {

using testing::run_events_until;

// Answers every GET with 200 "tls mp3" on two ports, which it prints; ends
// itself after a minute. (Two ports, because the client keeps what it set up
// for one host and port, trust settings included.)
constexpr const char* kServer = R"(
import http.server, os, ssl, sys, threading
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"tls mp3"
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
threading.Timer(60, os._exit, [0]).start()
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
ports = []
for _ in range(2):
    srv = http.server.HTTPServer(("127.0.0.1", 0), H)
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    ports.append(str(srv.server_address[1]))
print(" ".join(ports), flush=True)
threading.Event().wait()
)";

http::Response fetch(const std::string& url) {
  std::optional<http::Response> got;
  http::get(url, [&](http::Response r) { got = std::move(r); });
  EXPECT_TRUE(run_events_until([&] { return got.has_value(); }, 15'000));
  return got.value_or(http::Response{});
}

TEST(Https, CertificateIsVerified) {
  if (std::system("command -v openssl >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "openssl and python3 are needed for the local TLS server";
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string cert = dir.path().toStdString() + "/cert.pem", key = dir.path().toStdString() + "/key.pem";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);

  QProcess server;
  server.start("python3", {"-c", kServer, QString::fromStdString(cert), QString::fromStdString(key)});
  ASSERT_TRUE(server.waitForStarted(5000));
  ASSERT_TRUE(server.waitForReadyRead(10'000)) << server.readAllStandardError().toStdString();
  const QList<QByteArray> ports = server.readLine().trimmed().split(' ');
  ASSERT_EQ(ports.size(), 2);
  auto url = [&](int i) {
    return "https://127.0.0.1:" + ports[i].toStdString() + "/fanyivoice?le=zh&keyfrom=speaker-target&word=x";
  };

  const http::Response untrusted = fetch(url(0));
  EXPECT_FALSE(untrusted.ok);
  EXPECT_TRUE(untrusted.body.empty());

  const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = saved;
  trusting.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
  QSslConfiguration::setDefaultConfiguration(trusting);
  const http::Response trusted = fetch(url(1));
  QSslConfiguration::setDefaultConfiguration(saved);
  EXPECT_TRUE(trusted.ok) << trusted.error;
  EXPECT_EQ(trusted.body, "tls mp3");

  server.kill();
  server.waitForFinished(5000);
}

}  // namespace
}  // namespace vd
