// Executes a calendar DrawList with a QPainter.
#ifndef VELTA_CALENDAR_WIDGETS_DRAW_LIST_PAINTER_H_
#define VELTA_CALENDAR_WIDGETS_DRAW_LIST_PAINTER_H_

#include <QPainter>
#include <QPalette>

#include "calendar/cal_ex_drawing.h"
#include "calendar/cal_ex_fonts.h"

namespace velta {

// Draws `list` in order; fonts by index from `fonts`, system colours from
// `palette`.
void PaintDrawList(QPainter& painter, const DrawList& list,
                   const TCalExFonts& fonts, const QPalette& palette);

}  // namespace velta

#endif  // VELTA_CALENDAR_WIDGETS_DRAW_LIST_PAINTER_H_
