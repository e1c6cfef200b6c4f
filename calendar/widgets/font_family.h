// Font families as Qt will find them.
#ifndef VELTA_CALENDAR_WIDGETS_FONT_FAMILY_H_
#define VELTA_CALENDAR_WIDGETS_FONT_FAMILY_H_

#include <QString>

namespace velta {

// The family that Qt will draw `family` with: `family` itself when it is
// installed, else the first installed of its substitutes, else `family`.
// Naming the installed family spares every script's first text the font
// database's search for fallbacks of a family it does not have; glyphs
// missing from the face still fall back as before.
QString InstalledFamily(const QString& family);

}  // namespace velta

#endif  // VELTA_CALENDAR_WIDGETS_FONT_FAMILY_H_
