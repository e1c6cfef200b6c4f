#include "client/telegram/telegram_text.h"

#include <cstdio>
#include <ctime>

namespace velta {
namespace {

bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

TimeOfDay CurrentTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
}

std::string FormatLongTime(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d:%02d:%02d", time.hour, time.minute,
                time.second);
  return text;
}

std::string ComposeMemberTelegram(const TimeOfDay& time,
                                  std::string_view own_name,
                                  std::string_view host_name,
                                  std::string_view text) {
  std::string telegram = FormatLongTime(time);
  telegram += ' ';
  if (own_name.empty()) {
    telegram.append(host_name);
    telegram += " さんから ";
    telegram.append(text);
    telegram += "とのことです";
  } else {
    telegram.append(own_name);
    telegram += " さんから ";
    telegram.append(text);
    telegram += " とのことです";
  }
  return telegram;
}

bool IsBlankTelegram(std::string_view utf8) {
  static constexpr std::string_view kIdeographicSpace = "\u3000";
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char c = utf8[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (utf8.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
      i += kIdeographicSpace.size();
    } else {
      return false;
    }
  }
  return true;
}

std::size_t Cp932PrefixLength(std::string_view bytes, std::size_t max_bytes) {
  if (bytes.size() <= max_bytes) return bytes.size();
  // Character boundaries can only be found from the start: a trail byte may
  // have the value of a lead byte.
  std::size_t end = 0;
  while (end < max_bytes) {
    const std::size_t width =
        IsCp932LeadByte(static_cast<unsigned char>(bytes[end])) ? 2 : 1;
    if (end + width > max_bytes) break;
    end += width;
  }
  return end;
}

}  // namespace velta
