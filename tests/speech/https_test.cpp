// The GET over TLS, against the tests' local HTTP server behind a TLS front
// with a certificate made here: refused while the certificate is not
// trusted, fetched once it is.
#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/http.h"
#include "support/local_http_server.h"
#include "support/qt_wait.h"

namespace vd {
namespace {

using testing::LocalHttpServer;
using testing::pump_until;

// Takes TLS connections on a port of its own and passes the bytes on, both
// ways, to a plain server on `backend_port`; runs on the test's event loop.
// (The local HTTP server speaks plain sockets; TLS is Qt's part here.)
class TlsFront {
 public:
  TlsFront(const QSslCertificate& certificate, const QSslKey& key, quint16 backend_port) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(config);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this, backend_port] {
      while (QTcpSocket* tls = server_.nextPendingConnection()) {
        auto* plain = new QTcpSocket(tls);
        QObject::connect(plain, &QTcpSocket::connected, tls, [tls, plain] { plain->write(tls->readAll()); });
        QObject::connect(tls, &QIODevice::readyRead, plain, [tls, plain] {
          if (plain->state() == QAbstractSocket::ConnectedState) plain->write(tls->readAll());
        });
        QObject::connect(plain, &QIODevice::readyRead, tls, [tls, plain] { tls->write(plain->readAll()); });
        QObject::connect(plain, &QTcpSocket::disconnected, tls, [tls] { tls->disconnectFromHost(); });
        QObject::connect(tls, &QTcpSocket::disconnected, tls, &QObject::deleteLater);
        plain->connectToHost(QHostAddress::LocalHost, backend_port);
      }
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  QSslServer server_;
};

http::Response fetch(const std::string& url) {
  std::optional<http::Response> got;
  http::get(url, [&](http::Response r) { got = std::move(r); });
  EXPECT_TRUE(pump_until([&] { return got.has_value(); }, 15'000));
  return got.value_or(http::Response{});
}

TEST(Https, CertificateIsVerified) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl makes the test's certificate";
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string cert = dir.path().toStdString() + "/cert.pem", key = dir.path().toStdString() + "/key.pem";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const QList<QSslCertificate> certificates = QSslCertificate::fromPath(QString::fromStdString(cert));
  ASSERT_EQ(certificates.size(), 1);
  QFile key_file(QString::fromStdString(key));
  ASSERT_TRUE(key_file.open(QIODevice::ReadOnly));
  const QSslKey private_key(&key_file, QSsl::Rsa);
  ASSERT_FALSE(private_key.isNull());

  LocalHttpServer server([](const std::string&) {
    LocalHttpServer::Reply r;
    r.body = "tls mp3";
    return r;
  });
  ASSERT_TRUE(server.running());
  // Two fronts, because the client keeps what it set up for one host and
  // port, trust settings included.
  TlsFront untrusted_front(certificates.front(), private_key, server.port());
  TlsFront trusted_front(certificates.front(), private_key, server.port());
  auto url = [](const TlsFront& front) {
    return "https://127.0.0.1:" + std::to_string(front.port()) + "/fanyivoice?le=zh&keyfrom=speaker-target&word=x";
  };

  const http::Response untrusted = fetch(url(untrusted_front));
  EXPECT_FALSE(untrusted.ok);
  EXPECT_TRUE(untrusted.body.empty());
  EXPECT_EQ(server.requests(), 0);  // refused in the handshake: no request got through

  const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = saved;
  trusting.addCaCertificates(certificates);
  QSslConfiguration::setDefaultConfiguration(trusting);
  const http::Response trusted = fetch(url(trusted_front));
  QSslConfiguration::setDefaultConfiguration(saved);
  EXPECT_TRUE(trusted.ok) << trusted.error;
  EXPECT_EQ(trusted.body, "tls mp3");
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/fanyivoice?le=zh&keyfrom=speaker-target&word=x"});
}

}  // namespace
}  // namespace vd
