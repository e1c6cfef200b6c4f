#include "desktop/font_substitution.h"

#include <QFont>
#include <QStringList>

namespace velta {

void InstallFontSubstitutions() {
  const QStringList replacements = {QStringLiteral("IPAPGothic"),
                                    QStringLiteral("Noto Sans CJK JP")};
  for (const QString& family :
       {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic")}) {
    // insertSubstitutions appends; remove first so a second call changes
    // nothing.
    QFont::removeSubstitutions(family);
    QFont::insertSubstitutions(family, replacements);
  }
}

}  // namespace velta
