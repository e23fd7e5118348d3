// One program per data directory. Whoever works on the directory's files
// holds its lock (a QLockFile beside the vocabulary): the windowed program
// for its whole run, a command-line import for its own. The windowed program
// also listens on a local socket whose name comes from the directory, and
// takes requests there: bring the window forward (a second start), or import
// files (a command-line import, which it previews). So two copies never save
// over each other's progress: the second start hands over and ends.
//
//   switch (claim_or_bring_forward(data_dir())) { ... }     // main()
//   InstanceServer server(data_dir(), handler);              // the running program
//   hand_import_to_running_program(dir, files, false);       // vocab-drill --import
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

namespace vd {

// What a start asks of the program running on the directory.
struct InstanceRequest {
  enum class Kind { kBringForward, kImport, kReloadPlan };
  Kind kind = Kind::kBringForward;
  std::vector<std::string> files;  // kImport: absolute UTF-8 paths
};

enum class InstanceAnswer {
  kTaken,     // the running program took the request
  kBusy,      // it runs but cannot take it now (an import of its own is open)
  kNoAnswer,  // nobody listens, or the program did not answer in time
};

// The name of the local socket for a directory: the same for every path of
// it (symbolic links resolved), per user.
QString instance_server_name(const std::string& dir);

enum class Claim {
  kClaimed,      // this process holds the lock now
  kHeld,         // another process holds it
  kUnavailable,  // the lock file cannot be made (the directory is not writable)
};

// The lock of one directory. The process-wide one is below; tests make more.
class DataDirLock {
 public:
  explicit DataDirLock(const std::string& dir);
  ~DataDirLock();
  Claim claim();  // tries once, never waits
  void release();
  bool held() const;

 private:
  std::unique_ptr<QLockFile> lock_;
};

// The process's claim on a directory: tries once; a claim is kept until
// release_data_dir() or the end of the process.
Claim claim_data_dir(const std::string& dir);
// Lets go of the claim, and of the socket the running program listens on:
// after the last save, at the end of the program. From any thread; safe to
// call more than once.
void release_data_dir();

// Asks the program that listens for dir; waits at most timeout_ms for the
// connection and again for the answer. From any thread, no event loop needed.
InstanceAnswer ask_running_program(const std::string& dir, const InstanceRequest& request, int timeout_ms);

// The running program's side: answers each request on the thread it lives
// on (the UI thread) with what `handle` gives (true: taken; false: busy).
class InstanceServer : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<bool(const InstanceRequest&)>;
  // Listens at once; a socket left by a program that ended without removing
  // it is removed first (the caller holds the directory's lock).
  InstanceServer(const std::string& dir, Handler handle, QObject* parent = nullptr);
  ~InstanceServer() override;
  bool listening() const;

 private:
  void serve(QLocalSocket* socket);
  QLocalServer* server_;
  Handler handle_;
};

enum class StartDecision {
  kRun,         // this process is the program on the directory
  kHandedOver,  // a program runs there and brings its window forward: end
  kNoAnswer,    // a program holds the directory but never answered: end
};

// A windowed start. While the lock's holder does not answer (a program still
// starting, or a command-line import at work), it tries again, for at most
// timeout_ms.
StartDecision claim_or_bring_forward(const std::string& dir, int timeout_ms = 10000);

// A command-line import: hands the files to the running program, or claims
// the directory for the import here (kNotRunning, the claim kept until the
// process ends). A dry run saves nothing and is always done here. Waits for
// at most timeout_ms, as above; kRefused when a program holds the directory
// and cannot take the files.
Handoff hand_import_to_running_program(const std::string& dir, const std::vector<std::string>& files, bool dry_run,
                                       int timeout_ms = 10000);
// The same for the program's data directory (data_dir(), or the one the
// program would choose when none is set yet).
Handoff hand_import_to_running_program(const std::vector<std::string>& files, bool dry_run);

// The running program's answer to a request: brings forward the window in
// front (the main window, or a modal window or preview above it), unless the
// main window is hidden for a rest; or starts the import with its preview
// (false while another import is open). UI thread.
bool serve_request(const InstanceRequest& request, QWidget* main_window);

}  // namespace vd
