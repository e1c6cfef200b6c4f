// The style of the programs' windows: the platform's own, with icons that
// are read from image files only when first drawn.
#ifndef VELTA_DESKTOP_PROGRAM_STYLE_H_
#define VELTA_DESKTOP_PROGRAM_STYLE_H_

#include <QProxyStyle>

namespace velta {

// Qt's toolbar and menu bar extension arrows are image files, and reading
// the first image file loads every image format plugin (about a millisecond,
// and several libraries) on the way to a window's first paint, although the
// arrow shows only when a bar is too narrow for its content. This style
// gives them icons that read the file when first drawn; everything else is
// the platform's style unchanged.
class ProgramStyle : public QProxyStyle {
 public:
  ProgramStyle();

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Makes ProgramStyle the application's style, once.
void InstallProgramStyle();

}  // namespace velta

#endif  // VELTA_DESKTOP_PROGRAM_STYLE_H_
