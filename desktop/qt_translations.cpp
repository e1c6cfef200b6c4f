#include "desktop/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velta {

// Loads Qt's Japanese catalogue from the given folder, or Qt's default translations folder, into a
// translator owned by app and installs it; on any failure the translator is deleted.
bool InstallQtJapaneseTranslations(QCoreApplication& app,
                                   const QString& folder) {
  const QString path = folder.isEmpty()
                           ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                           : folder;
  // "qt_ja" bundles the Qt modules' catalogues (qtbase_ja among them).
  auto* translator = new QTranslator(&app);
  // Looks for catalogue files named from "qt", the "_" prefix and the Japanese locale in path.
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan),
                       QStringLiteral("qt"), QStringLiteral("_"), path) &&
      QCoreApplication::installTranslator(translator)) {
    return true;
  }
  delete translator;
  return false;
}

}  // namespace velta
