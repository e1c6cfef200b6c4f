/*
 * Tests TSingleInstance in two ways: in-process checks of its defaults, the one-guard rule and its
 * lock and socket files in a temporary directory, and multi-process checks that start the probe
 * program through Probe and read the lines it prints on stdout. The process tests order their
 * starts with WaitFor, so a later copy begins only once the earlier one has printed "first". They
 * reuse one runtime directory per test, so every copy looks for the same lock.
 */
#include "desktop/single_instance.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace velta {
namespace {

// Limit in milliseconds for each single wait on a probe, whether for output, for its exit or after
// a kill.
constexpr int kTimeoutMs = 20000;

TEST(TSingleInstance, DefaultsAndSecondComponentIsRefused) {
  TSingleInstance guard;
  EXPECT_EQ(guard.ErrorMessage(), "すでに起動されています");
  EXPECT_EQ(guard.DupInstAction(), diActivateFirst);
  EXPECT_TRUE(guard.UniqueName().startsWith("Ident"));
  // The name is "Ident" followed by digits, so the text after its first five characters is the
  // random number.
  const int number = guard.UniqueName().mid(5).toInt();
  EXPECT_GE(number, 0);
  EXPECT_LT(number, 10000);
  try {
    TSingleInstance second;
    FAIL() << "a second guard was created";
  } catch (const EMultiSingleInstance& e) {
    EXPECT_STREQ(e.what(), "Only single component allowed");
  }
}

TEST(TSingleInstance, RefusedSecondDoesNotBlockANewOneLater) {
  {
    TSingleInstance first;
    // The refused guard raises inside its constructor, so it must not be counted as a live guard;
    // if it were, making `again` below would throw too.
    EXPECT_THROW(TSingleInstance second, EMultiSingleInstance);
  }
  // The refused one did not count: once the first is gone, one more may
  // be made, and only one.
  std::unique_ptr<TSingleInstance> again;
  EXPECT_NO_THROW(again = std::make_unique<TSingleInstance>());
  EXPECT_THROW(TSingleInstance third, EMultiSingleInstance);
}

TEST(TSingleInstance, FirstCopyHoldsLockAndSocketUntilDestroyed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString lock_path, socket_path;
  {
    TSingleInstance guard;
    guard.SetLockDirectory(dir.path());
    guard.SetUniqueName("Tydpk114");
    bool duplicate = false;
    guard.OnDuplicate = [&] { duplicate = true; };
    EXPECT_TRUE(guard.Check());
    EXPECT_TRUE(guard.Check());  // Runs once.
    EXPECT_TRUE(guard.IsFirst());
    EXPECT_FALSE(duplicate);
    lock_path = guard.LockFilePath();
    socket_path = guard.ServerName();
    EXPECT_EQ(lock_path, dir.filePath("Tydpk114.lock"));
    EXPECT_TRUE(QFile::exists(lock_path));
    // ServerName is a path inside the lock directory here, so the socket shows up as a file beside
    // the lock.
    EXPECT_TRUE(QFile::exists(socket_path));
  }
  // Destroying the guard removes both files, so a later start in the same directory finds nothing
  // left over.
  EXPECT_FALSE(QFile::exists(lock_path));
  EXPECT_FALSE(QFile::exists(socket_path));
}

TEST(TSingleInstance, NameWithSlashStaysInsideTheDirectory) {
  QTemporaryDir dir;
  TSingleInstance guard;
  guard.SetLockDirectory(dir.path());
  // A name with ".." and slashes would leave the directory if it were joined as a path; the check
  // below requires the lock's parent to be the directory itself.
  guard.SetUniqueName("../a/b");
  EXPECT_TRUE(guard.Check());
  EXPECT_EQ(QFileInfo(guard.LockFilePath()).absolutePath(),
            QFileInfo(dir.path()).absoluteFilePath());
}

// One run of the probe program with its own runtime directory.
class Probe {
 public:
  Probe(const QString& runtime_dir, const QString& action) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each test gets its own runtime directory, so probes of different tests never see each
    // other's lock even though all of them use the same UniqueName.
    env.insert("XDG_RUNTIME_DIR", runtime_dir);
    // The offscreen platform lets the probe build and show its QWidget without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    // stderr passes straight through to the test's own stderr; only stdout is read into output_.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(VELTA_PROBE_PATH, {"Tydpk114", action});
  }
  ~Probe() {
    // A probe still running is killed, so a failed test does not leave behind a copy that holds
    // the lock.
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(kTimeoutMs);
    }
  }

  // Waits until the probe has said `line`; false on deadline or exit.
  bool WaitFor(const QByteArray& line) {
    QDeadlineTimer deadline(kTimeoutMs);
    for (;;) {
      output_ += process_.readAllStandardOutput();
      // output_ keeps everything read so far, so a line printed before an earlier WaitFor still
      // counts; a match must be a whole line, not part of one.
      if (output_.split('\n').contains(line)) return true;
      if (deadline.hasExpired()) return false;
      // When no data arrives and the process has ended, what is left is read once more and decides
      // the result; while it still runs, the loop goes on until the deadline.
      if (!process_.waitForReadyRead(deadline.remainingTime()) &&
          process_.state() == QProcess::NotRunning) {
        output_ += process_.readAllStandardOutput();
        return output_.split('\n').contains(line);
      }
    }
  }

  // Waits for the end; returns the exit code, or -1.
  int WaitForExit() {
    if (!process_.waitForFinished(kTimeoutMs)) return -1;
    output_ += process_.readAllStandardOutput();
    // A kill or a crash ends with CrashExit and is reported as -1, never as its exit code.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode()
                                                         : -1;
  }

  void Crash() {
    process_.kill();
    process_.waitForFinished(kTimeoutMs);
  }

  const QByteArray& Output() const { return output_; }

 private:
  QProcess process_;
  QByteArray output_;
};

TEST(TSingleInstanceProcesses, SecondCopyActivatesFirstAndEnds) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  Probe first(runtime.path(), "activate");
  // The first copy must hold the lock before the second starts; otherwise both could race to be
  // first.
  ASSERT_TRUE(first.WaitFor("first")) << first.Output().toStdString();
  EXPECT_FALSE(first.Output().contains("shown"));

  Probe second(runtime.path(), "activate");
  // The duplicate copy's event loop quits at its first pass, so app.exec returns 0.
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(second.Output().contains("duplicate"));
  EXPECT_FALSE(second.Output().contains("first"));
  // The first copy showed its window on request and runs on.
  EXPECT_TRUE(first.WaitFor("shown")) << first.Output().toStdString();

  // A crash leaves its lock and socket behind; the next start takes over.
  first.Crash();
  EXPECT_TRUE(QFile::exists(runtime.filePath("Tydpk114.lock")));
  Probe third(runtime.path(), "activate");
  EXPECT_TRUE(third.WaitFor("first")) << third.Output().toStdString();
  EXPECT_FALSE(third.Output().contains("duplicate"));

  // And the new first copy answers a later start too.
  Probe fourth(runtime.path(), "terminate");
  EXPECT_EQ(fourth.WaitForExit(), 0);
  EXPECT_TRUE(fourth.Output().contains("duplicate"));
  EXPECT_FALSE(third.Output().contains("shown"));  // Terminate only ends.
}

TEST(TSingleInstanceProcesses, ExceptionActionRaisesErrorMessage) {
  QTemporaryDir runtime;
  Probe first(runtime.path(), "activate");
  ASSERT_TRUE(first.WaitFor("first"));
  Probe second(runtime.path(), "exception");
  // The probe returns 3 only when Check raises EMultiAppInstance.
  EXPECT_EQ(second.WaitForExit(), 3);
  // "duplicate" comes before the error line, so OnDuplicate fires before the exception is raised,
  // and the message is the default ErrorMessage.
  EXPECT_TRUE(
      second.Output().contains("duplicate\nerror: すでに起動されています"))
      << second.Output().toStdString();
}

}  // namespace
}  // namespace velta
