/*
 * Implements the font set's setters, each ending in one Changed call, so the owning calendar's
 * OnChange fires once per call and only after every font is updated.
 */
#include "calendar/cal_ex_fonts.h"

namespace velta {

TCalExFonts::TCalExFonts() {
  constexpr std::array<TColor, kCount> kColors = {
      clBlack, clBlue, clRed, clWhite, clRed, clGreen, clBlack};
  for (int i = 0; i < kCount; ++i) fonts_[i].color = kColors[i];
  fonts_[kRokuyoFont].height = -13;  // 10 points at 96 dots per inch
}

void TCalExFonts::SetFont(int index, const TCalExFont& font) {
  if (synchronize_) {
    const TCalExFont copy = font;  // `font` may be one of ours
    fonts_.fill(copy);
  } else {
    fonts_.at(index) = font;
  }
  Changed();
}

void TCalExFonts::Assign(const TCalExFonts& other) {
  // Assigning a set to itself skips the copy but still fires OnChange.
  if (this != &other) fonts_ = other.fonts_;
  Changed();
}

void TCalExFonts::SetFace(const std::string& name, int32_t height,
                          int32_t rokuyo_height) {
  for (TCalExFont& font : fonts_) {
    font.name = name;
    font.height = height;
  }
  // The loop also gave the Rokuyo font `height`; this line replaces it with its own height.
  fonts_[kRokuyoFont].height = rokuyo_height;
  Changed();
}

void TCalExFonts::Changed() {
  if (OnChange) OnChange();
}

}  // namespace velta
