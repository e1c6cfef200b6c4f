// An empty QMainWindow in a program that links Qt Widgets and nothing else,
// ending with _exit right after its first paint: the cold start of the
// plainest Qt window, beside first_paint's empty window, which carries all
// of the client's libraries.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

namespace {

class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QMetaObject::invokeMethod(this, [] { ::_exit(0); },
                                Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstPaint first_paint;
  QMainWindow window;
  window.resize(800, 600);
  window.installEventFilter(&first_paint);
  window.show();
  return QApplication::exec();
}
