#include "calendar/widgets/draw_list_painter.h"

#include <QFontMetrics>
#include <algorithm>
#include <utility>
#include <vector>

#include "calendar/widgets/calendar_qt.h"

namespace velta {
namespace {

QRect ToQRect(const TRect& r) {
  return QRect(r.left, r.top, r.Width(), r.Height());
}

// Qt fonts built once per paint, by font index and cell height.
class FontCache {
 public:
  explicit FontCache(const TCalExFonts& fonts) : fonts_(fonts) {}

  const QFont& Get(uint8_t index, int32_t cell_height) {
    for (const Entry& entry : entries_) {
      if (entry.index == index && entry.cell_height == cell_height) {
        return entry.font;
      }
    }
    entries_.push_back(
        {index, cell_height, ToQFont(fonts_.Font(index), cell_height)});
    return entries_.back().font;
  }

 private:
  struct Entry {
    uint8_t index;
    int32_t cell_height;
    QFont font;
  };
  const TCalExFonts& fonts_;
  std::vector<Entry> entries_;
};

}  // namespace

// Qt lays out the whole text to elide it; a day with hundreds of entries
// would be laid out in full on every redraw. Eliding a prefix that is cut
// well before its end gives the same text (shaping looks only at the
// neighbouring characters), so only such a prefix is laid out.
QString ElidedLabel(const QFontMetrics& metrics, const QString& label,
                    int width) {
  // Characters the cut must leave behind in the prefix.
  constexpr qsizetype kSlack = 16;
  // Enough characters to fill the room at the average width, and the slack.
  qsizetype length =
      width / std::max(1, metrics.averageCharWidth()) + 2 * kSlack;
  while (length < label.size()) {
    // Never between the halves of a surrogate pair.
    if (label.at(length - 1).isHighSurrogate()) ++length;
    const QString prefix = label.left(length);
    QString elided = metrics.elidedText(prefix, Qt::ElideRight, width);
    if (elided.size() + kSlack <= prefix.size()) return elided;
    length *= 2;
  }
  return metrics.elidedText(label, Qt::ElideRight, width);
}

void PaintDrawList(QPainter& painter, const DrawList& list,
                   const TCalExFonts& fonts, const QPalette& palette) {
  FontCache cache(fonts);
  for (const DrawOp& op : list) {
    if (const auto* fill = std::get_if<DrawFill>(&op)) {
      painter.fillRect(ToQRect(fill->rect), ToQColor(fill->color, palette));
    } else if (const auto* line = std::get_if<DrawLine>(&op)) {
      painter.setPen(ToQColor(line->color, palette));
      // The end point is excluded, as the rectangles' right and bottom.
      const int x2 = line->x2 > line->x1 ? line->x2 - 1 : line->x2;
      painter.drawLine(line->x1, line->y1, x2, line->y2);
    } else if (const auto* text = std::get_if<DrawText>(&op)) {
      if (text->rect.Width() <= 0 && text->clip) continue;
      QColor color = ToQColor(text->color, palette);
      if (text->or_mask != clNone) {
        color = OrColors(color, ToQColor(text->or_mask, palette));
      }
      painter.setPen(color);
      const QFont& font = cache.Get(text->font_index, text->cell_height);
      painter.setFont(font);
      int flags = Qt::TextSingleLine;
      flags |= text->align == TTextAlign::kCenter
                   ? int{Qt::AlignCenter}
                   : int{Qt::AlignLeft | Qt::AlignVCenter};
      QString label = QString::fromUtf8(
          text->utf8.data(), static_cast<qsizetype>(text->utf8.size()));
      label += DecodeCp932(text->cp932);
      const QRect rect = ToQRect(text->rect);
      if (text->elide) {
        label =
            ElidedLabel(QFontMetrics(font), label, std::max(rect.width(), 0));
      }
      if (text->clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(rect, flags, label);
        painter.restore();
      } else {
        painter.drawText(rect, flags | Qt::TextDontClip, label);
      }
    }
  }
}

}  // namespace velta
