/*
 * Wraps the application's style in a proxy built on a fresh instance of the current style, made by
 * name. The proxy hands out the toolbar extension arrows as icons that ask the base style only
 * when first drawn or measured. Every other request goes to the base style unchanged.
 * InstallProgramStyle installs the proxy only once.
 */
#include "desktop/program_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <optional>

namespace velta {
namespace {

// One of the base style's standard icons, asked of it on first use.
class DeferredStandardIcon : public QIconEngine {
 public:
  // `direction` is that of the option the icon was asked with, if any.
  DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which,
                       std::optional<Qt::LayoutDirection> direction)
      : style_(style), which_(which), direction_(direction) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
             QIcon::State state) override {
    // Each override forwards to the icon that Icon fetches, so whichever is used first triggers
    // the request to the base style.
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode,
                   QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  // Qt ships the arrows; asking would read the file.
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("velta-deferred"); }
  QIconEngine* clone() const override {
    // A clone copies the loaded flag and the icon, so a copy made after loading does not ask the
    // style again.
    return new DeferredStandardIcon(*this);
  }

 private:
  const QIcon& Icon() {
    if (!loaded_) {
      // Set before asking, so the style is asked at most once even when it returns a null icon.
      // style_ is a QPointer, so after the style is deleted the icon stays empty.
      loaded_ = true;
      if (style_) {
        // The direction picks the arrow's file.
        QStyleOption option;
        if (direction_) option.direction = *direction_;
        icon_ = style_->standardIcon(which_, direction_ ? &option : nullptr);
      }
    }
    return icon_;
  }

  QPointer<const QStyle> style_;
  QStyle::StandardPixmap which_;
  std::optional<Qt::LayoutDirection> direction_;
  bool loaded_ = false;
  QIcon icon_;
};

}  // namespace

ProgramStyle::ProgramStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QIcon ProgramStyle::standardIcon(StandardPixmap which,
                                 const QStyleOption* option,
                                 const QWidget* widget) const {
  if (which == SP_ToolBarHorizontalExtensionButton ||
      which == SP_ToolBarVerticalExtensionButton) {
    std::optional<Qt::LayoutDirection> direction;
    if (option != nullptr) direction = option->direction;
    // The direction is copied out because the option need not outlive this call; the QIcon takes
    // ownership of the engine.
    return QIcon(new DeferredStandardIcon(baseStyle(), which, direction));
  }
  return QProxyStyle::standardIcon(which, option, widget);
}

void InstallProgramStyle() {
  // This check keeps a second call from replacing an installed ProgramStyle with another one.
  if (dynamic_cast<ProgramStyle*>(QApplication::style()) == nullptr) {
    QApplication::setStyle(new ProgramStyle);
  }
}

}  // namespace velta
