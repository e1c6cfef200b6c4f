/*
 * Text rules of telegrams: the time stamp and the two member forms, the blank test, a CP932 prefix
 * that never ends inside a double-byte character, and the origin line comparing a telegram's
 * claimed sender with addr.dat or with the server's address.
 */
#include "client/telegram/telegram_text.h"

#include <arpa/inet.h>

#include <cstdio>
#include <ctime>

namespace velta {
namespace {

bool IsCp932LeadByte(unsigned char c) {
  // Lead bytes of double-byte characters; every other byte, half-width katakana such as 0xB1
  // included, is a character by itself.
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
  // Hour unpadded, minute and second padded to two digits: {9, 5, 7} gives "9:05:07".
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
  // Without an own name no space comes before "とのことです", so the forms differ by more than the name.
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
  // Text within the bound is returned whole, even when it ends in a lone lead byte.
  if (bytes.size() <= max_bytes) return bytes.size();
  // Character boundaries can only be found from the start: a trail byte may
  // have the value of a lead byte.
  std::size_t end = 0;
  // For "x" + 0x88 0x9F + 0x88 0x9F and a bound of 4: x reaches 1, the first pair 3, the second
  // would reach 5, so 3.
  while (end < max_bytes) {
    const std::size_t width =
        IsCp932LeadByte(static_cast<unsigned char>(bytes[end])) ? 2 : 1;
    if (end + width > max_bytes) break;
    end += width;
  }
  return end;
}

namespace {

bool IsDottedAddress(std::string_view text) {
  in_addr parsed{};
  // Only a dotted IPv4 address parses; a host name fails and is then never compared.
  return ::inet_pton(AF_INET, std::string(text).c_str(), &parsed) == 1;
}

}  // namespace

std::string TelegramOrigin(std::string_view utf8_telegram,
                           std::string_view address,
                           const std::vector<std::string>& names,
                           const std::vector<std::string>& addresses,
                           std::string_view server) {
  std::string origin = "送信元: " + std::string(address);
  // "<time> <name> さんから …" or "<time> サーバーから …".
  const std::size_t space = utf8_telegram.find(' ');
  if (space == std::string_view::npos) return origin;
  const std::string_view rest = utf8_telegram.substr(space + 1);
  constexpr std::string_view kFromServer = "サーバーから ";
  constexpr std::string_view kFromMember = " さんから ";
  if (rest.starts_with(kFromServer)) {
    if (IsDottedAddress(server) && server != address) {
      origin += "（サーバー " + std::string(server) +
                " からではありません。送信元に注意してください）";
    }
    return origin;
  }
  const std::size_t from = rest.find(kFromMember);
  if (from == std::string_view::npos) return origin;
  const std::string_view name = rest.substr(0, from);
  // Names and addresses are walked only as far as both reach, and the first entry with the name
  // decides; an addr.dat address that is a host name cannot be compared and counts as a match.
  for (std::size_t i = 0; i < names.size() && i < addresses.size(); ++i) {
    if (names[i] != name) continue;
    if (addresses[i] == address || !IsDottedAddress(addresses[i])) {
      return origin;
    }
    return origin + "（addr.dat の " + std::string(name) + " のアドレス " +
           addresses[i] + " とは違います。送信元に注意してください）";
  }
  return origin + "（" + std::string(name) +
         " は addr.dat にない名前です。送信元に注意してください）";
}

}  // namespace velta
