#ifndef VELTA_DESKTOP_SINGLE_INSTANCE_H_
#define VELTA_DESKTOP_SINGLE_INSTANCE_H_

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace velta {

enum TDupInstAction { diActivateFirst = 0, diException = 1, diTerminate = 2 };

// Raised when a program creates a second TSingleInstance.
class EMultiSingleInstance : public std::runtime_error {
 public:
  EMultiSingleInstance()
      : std::runtime_error("Only single component allowed") {}
};

// Raised by a later copy with diException; the message is ErrorMessage().
class EMultiAppInstance : public std::runtime_error {
 public:
  explicit EMultiAppInstance(const std::string& message)
      : std::runtime_error(message) {}
};

// Lets one copy of a program run per user session.
//
// The first copy holds a lock file named after UniqueName in the user's
// runtime directory (a lock left by a copy that crashed is taken over) and
// listens on a local socket of the same name. A later copy fires
// OnDuplicate and then, by DupInstAction, asks the first copy to show and
// raise its main window and ends (diActivateFirst), raises
// EMultiAppInstance (diException), or just ends (diTerminate). The lock and
// the socket go away when the first copy's TSingleInstance is destroyed or
// the process ends.
//
// At most one TSingleInstance may exist in a program. GUI thread only; a
// QCoreApplication must exist from Check() until the guard is destroyed.
// Without a runtime directory, or when the lock cannot be created, the copy
// runs unguarded as a first copy.
class TSingleInstance {
 public:
  // Raises EMultiSingleInstance when another TSingleInstance exists.
  TSingleInstance();
  ~TSingleInstance();

  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  TDupInstAction DupInstAction() const { return dup_inst_action_; }
  void SetDupInstAction(TDupInstAction value) { dup_inst_action_ = value; }

  // Initially "すでに起動されています".
  const QString& ErrorMessage() const { return error_message_; }
  void SetErrorMessage(const QString& value) { error_message_ = value; }

  // Initially "Ident" followed by a random number below 10000.
  const QString& UniqueName() const { return unique_name_; }
  void SetUniqueName(const QString& value) { unique_name_ = value; }

  // The window a later copy brings forward; not owned, may be null.
  QWidget* MainWindow() const { return main_window_.data(); }
  void SetMainWindow(QWidget* window) { main_window_ = window; }

  // Where the lock and the socket live; the user's runtime directory
  // (XDG_RUNTIME_DIR) unless set.
  QString LockDirectory() const;
  void SetLockDirectory(const QString& path) { lock_directory_ = path; }

  // Fired in a later copy when a running copy was found.
  std::function<void()> OnDuplicate;

  // The check, run once after the main window has been built. Returns true
  // when this copy is the first and runs on. Returns false when another copy
  // runs: OnDuplicate has fired, the action is done, and the program's end
  // is requested (its event loop quits at the first pass); the caller should
  // skip the rest of its start-up. With diException raises EMultiAppInstance
  // instead of returning. When the lock cannot be created at all (for
  // example an unwritable directory), the copy runs as a first copy.
  bool Check();

  // Whether this copy holds the lock.
  bool IsFirst() const { return lock_ != nullptr; }

  QString LockFilePath() const;
  QString ServerName() const;

  // "Ident" followed by a random number from 0 to 9999.
  static QString NewUniqueName();

 private:
  void StartServer();
  void AcceptRequests();
  void ReadRequest(QLocalSocket* socket);
  void AskFirstCopyToActivate() const;

  TDupInstAction dup_inst_action_ = diActivateFirst;
  QString error_message_;
  QString unique_name_;
  QString lock_directory_;
  QPointer<QWidget> main_window_;
  bool checked_ = false;
  bool first_ = false;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace velta

#endif  // VELTA_DESKTOP_SINGLE_INSTANCE_H_
