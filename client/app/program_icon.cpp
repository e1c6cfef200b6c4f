#include "client/app/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace velta {
namespace {

// Draws the icon on a 64 x 64 grid scaled to `size`.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 64.0, size / 64.0);
  painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(6, 8, 52, 50), 5, 5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xC6, 0x28, 0x28));
  painter.drawRoundedRect(QRectF(7, 9, 50, 13), 4, 4);
  painter.setBrush(QColor(0x33, 0x33, 0x33));
  painter.drawRect(QRectF(17, 4, 4, 10));
  painter.drawRect(QRectF(43, 4, 4, 10));
  // Three rows of day cells; one marked as a day with entries.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      const bool marked = row == 1 && column == 2;
      painter.setBrush(marked ? QColor(0x00, 0x80, 0x00)
                              : QColor(0xB0, 0xB0, 0xB0));
      painter.drawRect(QRectF(12 + column * 11, 27 + row * 10, 8, 7));
    }
  }
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128}) icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace velta
