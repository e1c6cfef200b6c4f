#include "calendar/widgets/calendar_qt.h"

#include <QFontMetrics>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "calendar/widgets/font_family.h"

namespace velta {

QColor ToQColor(TColor color, const QPalette& palette) {
  if (IsSystemColor(color)) {
    switch (color & 0xFF) {
      case 0x01:  // desktop background
      case 0x0F:  // button face
        return palette.color(QPalette::Button);
      case 0x08:  // window text
        return palette.color(QPalette::Text);
      case 0x0D:  // highlight
        return palette.color(QPalette::Highlight);
      case 0x0E:  // highlight text
        return palette.color(QPalette::HighlightedText);
      case 0x12:  // button text
        return palette.color(QPalette::ButtonText);
      case 0x17:  // tooltip text
        return palette.color(QPalette::ToolTipText);
      case 0x18:  // tooltip background
        return palette.color(QPalette::ToolTipBase);
      case 0x05:  // window background
      default:
        return palette.color(QPalette::Base);
    }
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor OrColors(const QColor& a, const QColor& b) {
  return QColor(a.red() | b.red(), a.green() | b.green(), a.blue() | b.blue());
}

QString DecodeCp932(std::string_view cp932) {
  if (cp932.empty()) return {};
  // A stateless decoder is reused; each thread that paints has its own.
  thread_local QStringDecoder decoder("windows-31j",
                                      QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) {
    return QString::fromLatin1(cp932.data(),
                               static_cast<qsizetype>(cp932.size()));
  }
  return decoder.decode(
      QByteArrayView(cp932.data(), static_cast<qsizetype>(cp932.size())));
}

QFont ToQFont(const TCalExFont& font, int cell_height) {
  QFont qfont;
  if (!font.name.empty()) {
    qfont.setFamily(InstalledFamily(QString::fromStdString(font.name)));
  }
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strike_out);
  // Crisp, whole-pixel glyphs, as the views were drawn on the desktop they
  // come from; each glyph is also rasterised once instead of once per
  // sub-pixel position, which makes the first picture of a week full of
  // Japanese text markedly quicker.
  qfont.setHintingPreference(QFont::PreferFullHinting);
  const int height = cell_height > 0 ? cell_height : font.height;
  if (height < 0) {
    qfont.setPixelSize(std::max(1, -height));
  } else if (height > 0) {
    // Scale the em size so that the line height matches the cell height.
    qfont.setPixelSize(height);
    const int line = QFontMetrics(qfont).height();
    if (line > 0 && line != height) {
      const double em = static_cast<double>(height) * height / line;
      qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    }
  }
  return qfont;
}

}  // namespace velta
