// A tiny program with a single-instance guard, started twice by
// single_instance_test. Usage: single_instance_probe NAME ACTION
// ACTION is activate, exception or terminate. It reports on stdout, one line
// each: "first", "duplicate", "shown" (its window became visible),
// "error: MESSAGE".
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

#include "desktop/single_instance.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

class ShowReporter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) Say("shown");
    return QObject::eventFilter(watched, event);
  }
};

velta::TDupInstAction ActionNamed(const QString& name) {
  if (name == "exception") return velta::diException;
  if (name == "terminate") return velta::diTerminate;
  return velta::diActivateFirst;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    Say("usage: single_instance_probe NAME ACTION");
    return 2;
  }
  QWidget window;
  ShowReporter reporter;
  window.installEventFilter(&reporter);

  velta::TSingleInstance guard;
  guard.SetUniqueName(QString::fromLocal8Bit(argv[1]));
  guard.SetDupInstAction(ActionNamed(QString::fromLocal8Bit(argv[2])));
  guard.SetMainWindow(&window);
  guard.OnDuplicate = [] { Say("duplicate"); };
  try {
    if (!guard.Check()) return app.exec();  // Ends at the first pass.
  } catch (const velta::EMultiAppInstance& e) {
    std::printf("error: %s\n", e.what());
    std::fflush(stdout);
    return 3;
  }
  Say("first");
  return app.exec();
}
