// Executes a calendar DrawList with a QPainter.
#ifndef VELTA_CALENDAR_WIDGETS_DRAW_LIST_PAINTER_H_
#define VELTA_CALENDAR_WIDGETS_DRAW_LIST_PAINTER_H_

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include "calendar/cal_ex_drawing.h"
#include "calendar/cal_ex_fonts.h"

namespace velta {

// Draws `list` in order; fonts by index from `fonts`, system colours from
// `palette`.
void PaintDrawList(QPainter& painter, const DrawList& list,
                   const TCalExFonts& fonts, const QPalette& palette);

// `label` cut at its right end to fit `width` and marked with "…", as
// QFontMetrics::elidedText does, without laying out more of a long text
// than the room can show.
QString ElidedLabel(const QFontMetrics& metrics, const QString& label,
                    int width);

}  // namespace velta

#endif  // VELTA_CALENDAR_WIDGETS_DRAW_LIST_PAINTER_H_
