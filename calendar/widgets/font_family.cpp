/*
 * Resolves a family to one the font database actually has, trying its substitutes in their listed
 * order. Each answer is kept in a process-wide table behind a mutex, so every painting thread
 * shares it. The database search runs outside the lock.
 */
#include "calendar/widgets/font_family.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

namespace velta {

QString InstalledFamily(const QString& family) {
  // Every thread that paints asks; the answers are few and kept.
  static QMutex mutex;
  static QHash<QString, QString> installed;
  {
    QMutexLocker lock(&mutex);
    auto it = installed.constFind(family);
    if (it != installed.constEnd()) return *it;
  }
  QString found = family;
  if (!QFontDatabase::hasFamily(family)) {
    for (const QString& substitute : QFont::substitutes(family)) {
      if (QFontDatabase::hasFamily(substitute)) {
        found = substitute;
        break;
      }
    }
  }
  QMutexLocker lock(&mutex);
  installed.insert(family, found);
  return found;
}

}  // namespace velta
