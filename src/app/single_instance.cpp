#include "app/single_instance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "app/startup.h"
#include "core/shared_state.h"
#include "history/history.h"
#include "wordlist/import_preview.h"
#include "wordlist/word_books.h"

namespace vd {
namespace {

constexpr const char* kLockFileName = ".vocab-drill.lock";
// A request is one line of JSON; anything longer is not ours.
constexpr qint64 kMaxRequestBytes = 4 << 20;
constexpr int kRetryMs = 100;

QByteArray encode(const InstanceRequest& request) {
  QJsonObject o;
  if (request.kind == InstanceRequest::Kind::kImport) {
    o[QStringLiteral("ask")] = QStringLiteral("import");
    QJsonArray files;
    for (const std::string& f : request.files) files.append(QString::fromStdString(f));
    o[QStringLiteral("files")] = files;
  } else if (request.kind == InstanceRequest::Kind::kReloadPlan) {
    o[QStringLiteral("ask")] = QStringLiteral("plan");
  } else {
    o[QStringLiteral("ask")] = QStringLiteral("forward");
  }
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

bool decode(const QByteArray& line, InstanceRequest& request) {
  const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
  if (!doc.isObject()) return false;
  const QString ask = doc.object().value(QStringLiteral("ask")).toString();
  if (ask == QStringLiteral("forward")) {
    request = {};
    return true;
  }
  if (ask == QStringLiteral("plan")) {
    request = {InstanceRequest::Kind::kReloadPlan, {}};
    return true;
  }
  if (ask != QStringLiteral("import")) return false;
  request = {InstanceRequest::Kind::kImport, {}};
  for (const QJsonValue& f : doc.object().value(QStringLiteral("files")).toArray()) {
    if (!f.isString()) return false;
    request.files.push_back(f.toString().toStdString());
  }
  return !request.files.empty();
}

// The process-wide claim, and the socket of the server that runs on it.
std::mutex g_claim_mutex;
DataDirLock* g_claim = nullptr;  // kept until the process ends
std::string g_claim_dir;
std::string g_socket_path;

}  // namespace

QString instance_server_name(const std::string& dir) {
  const QFileInfo info(QString::fromStdString(dir));
  QString path = info.canonicalFilePath();
  if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
  const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
  return QStringLiteral("vocab-drill-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

// ------------------------------------------------------------------ the lock

DataDirLock::DataDirLock(const std::string& dir)
    : lock_(std::make_unique<QLockFile>(QString::fromStdString(dir) + QLatin1Char('/') +
                                        QString::fromLatin1(kLockFileName))) {
  // Held for a whole run: never stale by age, only when its process is gone.
  lock_->setStaleLockTime(0);
}

DataDirLock::~DataDirLock() = default;

Claim DataDirLock::claim() {
  if (lock_->isLocked()) return Claim::kClaimed;
  if (lock_->tryLock(0)) return Claim::kClaimed;
  return lock_->error() == QLockFile::LockFailedError ? Claim::kHeld : Claim::kUnavailable;
}

void DataDirLock::release() { lock_->unlock(); }

bool DataDirLock::held() const { return lock_->isLocked(); }

Claim claim_data_dir(const std::string& dir) {
  std::lock_guard lock(g_claim_mutex);
  if (g_claim && g_claim_dir != dir) {
    delete g_claim;  // lets go of the other directory
    g_claim = nullptr;
  }
  if (!g_claim) {
    static const bool registered = std::atexit(release_data_dir) == 0;
    // A process that ends through exit() (a command-line import) lets go
    // too; the windowed program lets go in its own way out.
    (void)registered;
    g_claim = new DataDirLock(dir);
    g_claim_dir = dir;
  }
  return g_claim->claim();
}

void release_data_dir() {
  std::lock_guard lock(g_claim_mutex);
  // The socket first: once the lock is free, a new program makes its own.
  if (!g_socket_path.empty()) {
    ::unlink(g_socket_path.c_str());
    g_socket_path.clear();
  }
  if (g_claim) g_claim->release();
}

// ------------------------------------------------------------ the requests

InstanceAnswer ask_running_program(const std::string& dir, const InstanceRequest& request, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(instance_server_name(dir));
  if (!socket.waitForConnected(timeout_ms)) return InstanceAnswer::kNoAnswer;
  const QDeadlineTimer deadline(timeout_ms);
  socket.write(encode(request));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return InstanceAnswer::kNoAnswer;
  }
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
  }
  const QByteArray answer = socket.canReadLine() ? socket.readLine().trimmed() : QByteArray();
  if (answer == "taken") return InstanceAnswer::kTaken;
  if (answer == "busy") return InstanceAnswer::kBusy;
  return InstanceAnswer::kNoAnswer;
}

InstanceServer::InstanceServer(const std::string& dir, Handler handle, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), handle_(std::move(handle)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = instance_server_name(dir);
  if (!server_->listen(name)) {
    // Left by a program that ended without removing it: the lock says no
    // program listens there now.
    QLocalServer::removeServer(name);
    server_->listen(name);
  }
  if (server_->isListening()) {
    std::lock_guard lock(g_claim_mutex);
    g_socket_path = server_->fullServerName().toStdString();
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
      serve(socket);  // the request may be there already
    }
  });
}

InstanceServer::~InstanceServer() {
  std::lock_guard lock(g_claim_mutex);
  if (g_socket_path == server_->fullServerName().toStdString()) g_socket_path.clear();
}

bool InstanceServer::listening() const { return server_->isListening(); }

void InstanceServer::serve(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
    return;
  }
  InstanceRequest request;
  const bool understood = decode(socket->readLine(), request);
  const char* answer = !understood ? "unknown\n" : handle_(request) ? "taken\n" : "busy\n";
  socket->write(answer);
  socket->flush();
  socket->disconnectFromServer();
}

// --------------------------------------------------------------- decisions

StartDecision claim_or_bring_forward(const std::string& dir, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  while (true) {
    if (claim_data_dir(dir) != Claim::kHeld) return StartDecision::kRun;
    const int wait = static_cast<int>(std::min<qint64>(deadline.remainingTime(), 2000));
    if (ask_running_program(dir, {}, wait) != InstanceAnswer::kNoAnswer) return StartDecision::kHandedOver;
    if (deadline.hasExpired()) return StartDecision::kNoAnswer;
    QThread::msleep(kRetryMs);
  }
}

Handoff hand_import_to_running_program(const std::string& dir, const std::vector<std::string>& files, bool dry_run,
                                       int timeout_ms) {
  if (dry_run) return Handoff::kNotRunning;
  InstanceRequest request{InstanceRequest::Kind::kImport, {}};
  // The running program has a working directory of its own.
  for (const std::string& f : files) {
    request.files.push_back(QFileInfo(QString::fromStdString(f)).absoluteFilePath().toStdString());
  }
  const QDeadlineTimer deadline(timeout_ms);
  while (true) {
    if (claim_data_dir(dir) != Claim::kHeld) return Handoff::kNotRunning;
    const int wait = static_cast<int>(std::min<qint64>(deadline.remainingTime(), 2000));
    switch (ask_running_program(dir, request, wait)) {
      case InstanceAnswer::kTaken:
        return Handoff::kHandedOver;
      case InstanceAnswer::kBusy:
        return Handoff::kRefused;
      case InstanceAnswer::kNoAnswer:
        break;
    }
    if (deadline.hasExpired()) return Handoff::kRefused;
    QThread::msleep(kRetryMs);
  }
}

Handoff hand_import_to_running_program(const std::vector<std::string>& files, bool dry_run) {
  std::string dir = data_dir();
  if (dir.empty()) dir = choose_data_dir();
  return hand_import_to_running_program(dir, files, dry_run);
}

bool serve_request(const InstanceRequest& request, QWidget* main_window) {
  if (request.kind == InstanceRequest::Kind::kImport) return start_import(request.files);
  if (request.kind == InstanceRequest::Kind::kReloadPlan) {
    history().reload_settings();  // the command line wrote them into the database
    return true;
  }
  // During a rest the window is away on purpose; it comes back when the rest ends.
  if (!main_window || !main_window->isVisible()) return true;
  if (main_window->isMinimized()) main_window->showNormal();
  main_window->raise();
  main_window->activateWindow();
  QWidget* front = QApplication::activeModalWidget();
  if (!front) front = open_preview();
  if (front) {
    front->raise();
    front->activateWindow();
  }
  return true;
}

}  // namespace vd
