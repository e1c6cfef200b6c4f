// Conversions between the calendar logic's plain values and Qt's.
#ifndef VELTA_CALENDAR_WIDGETS_CALENDAR_QT_H_
#define VELTA_CALENDAR_WIDGETS_CALENDAR_QT_H_

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string_view>

#include "calendar/cal_ex_colors.h"
#include "calendar/cal_ex_fonts.h"

namespace velta {

// The colour of a TColor: a plain value is blue-green-red; a system colour
// is taken from the palette (window 0x80000005 -> Base, tooltip background
// 0x80000018 -> ToolTipBase, tooltip text 0x80000017 -> ToolTipText, a few
// more by their usual roles, any other -> Base).
QColor ToQColor(TColor color, const QPalette& palette);

// Per-channel OR of two colours (the dimming of neighbour days).
QColor OrColors(const QColor& a, const QColor& b);

// A CP932 list text for drawing (the Windows mapping: 0x8160 is U+FF5E).
QString DecodeCp932(std::string_view cp932);

// The Qt font of a calendar font. `cell_height`, when positive, replaces the
// font's own height. A negative height is the em size in pixels; a positive
// one the height of the whole character cell, which the font's metrics turn
// into an em size.
QFont ToQFont(const TCalExFont& font, int cell_height = 0);

}  // namespace velta

#endif  // VELTA_CALENDAR_WIDGETS_CALENDAR_QT_H_
