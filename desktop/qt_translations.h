#ifndef VELTA_DESKTOP_QT_TRANSLATIONS_H_
#define VELTA_DESKTOP_QT_TRANSLATIONS_H_

#include <QCoreApplication>
#include <QString>

namespace velta {

// Installs Qt's own Japanese translations (Debian's qt6-translations-l10n)
// in `app`, so that the standard buttons and dialogs of a program whose own
// texts are Japanese read はい/いいえ/キャンセル and the file dialogs are in
// Japanese too, whatever the desktop's language. The catalogues are looked
// up in `folder`, by default Qt's translations folder. Returns false when
// none could be loaded (the package is missing): Qt's English stays.
bool InstallQtJapaneseTranslations(QCoreApplication& app,
                                   const QString& folder = QString());

}  // namespace velta

#endif  // VELTA_DESKTOP_QT_TRANSLATIONS_H_
