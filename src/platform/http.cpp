#include "platform/http.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace vd::http {
namespace {

QNetworkAccessManager& manager() {
  // Owned by the application object; made on first use, on the UI thread.
  static QNetworkAccessManager* nam = new QNetworkAccessManager(QCoreApplication::instance());
  return *nam;
}

// One request in flight: the body so far and why it was cut off, if it was.
struct Transfer {
  QByteArray body;
  std::string abort_reason;
  std::function<void(Response)> done;
};

}  // namespace

void get(const std::string& url, std::function<void(Response)> done, Limits limits) {
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

  QNetworkReply* reply = manager().get(request);
  auto transfer = std::make_shared<Transfer>();
  transfer->done = std::move(done);
  QPointer<QNetworkReply> guard(reply);

  auto cut_off = [transfer, guard](const char* reason) {
    if (!guard || !transfer->abort_reason.empty()) return;
    transfer->abort_reason = reason;
    guard->abort();  // emits finished()
  };

  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, [cut_off] { cut_off("timed out"); });
  deadline->start(limits.timeout_ms);

  // A body announced as too large is refused before any of it is read.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limits, cut_off] {
    bool known = false;
    qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > limits.max_body_bytes) cut_off("body too large");
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, limits, cut_off] {
    if (!transfer->abort_reason.empty()) return;
    transfer->body += reply->readAll();
    if (transfer->body.size() > limits.max_body_bytes) cut_off("body too large");
  });

  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, deadline, limits] {
    deadline->stop();
    Response r;
    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    r.status = status.isValid() ? status.toInt() : 0;
    if (transfer->abort_reason.empty()) {
      transfer->body += reply->readAll();
      if (transfer->body.size() > limits.max_body_bytes) transfer->abort_reason = "body too large";
    }
    if (!transfer->abort_reason.empty()) {
      r.error = transfer->abort_reason;
    } else if (reply->error() != QNetworkReply::NoError) {
      r.error = reply->errorString().toStdString();  // refused, reset, error status, ...
    } else if (r.status < 200 || r.status >= 300) {
      r.error = "status " + std::to_string(r.status);
    } else {
      r.ok = true;
      r.body = transfer->body.toStdString();
    }
    transfer->body.clear();
    reply->deleteLater();
    auto done = std::move(transfer->done);
    if (done) done(std::move(r));
  });
}

}  // namespace vd::http
