#ifndef VELTA_DESKTOP_FONT_SUBSTITUTION_H_
#define VELTA_DESKTOP_FONT_SUBSTITUTION_H_

namespace velta {

// Lets the window layouts name "ＭＳ Ｐゴシック" (or "MS PGothic") as they
// always did: Qt draws them with "IPAPGothic", else "Noto Sans CJK JP".
// Both programs call this once at start-up, after creating the application
// object and before creating any window. Calling it again does no harm.
void InstallFontSubstitutions();

}  // namespace velta

#endif  // VELTA_DESKTOP_FONT_SUBSTITUTION_H_
