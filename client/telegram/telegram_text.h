#ifndef VELTA_CLIENT_TELEGRAM_TELEGRAM_TEXT_H_
#define VELTA_CLIENT_TELEGRAM_TELEGRAM_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velta {

// The port every client listens on for telegrams and every sender connects
// to, as the text the socket components take.
inline constexpr char kTelegramPort[] = "9821";

// Shown (error icon) when "送信" finds the message field blank.
inline constexpr char kBlankTelegramMessage[] = "送信内容が空白です";
// Shown (error icon) when sending a telegram failed in any way.
inline constexpr char kPeerNotFoundMessage[] = "相手先が見つかりませんでした";

// A local time of day, as telegrams stamp it.
struct TimeOfDay {
  int hour = 0;    // [0, 23]
  int minute = 0;  // [0, 59]
  int second = 0;  // [0, 60]
};

// The current local time of day.
TimeOfDay CurrentTimeOfDay();

// The long time format of a Japanese desktop: hour without a leading zero,
// minutes and seconds with two digits ("9:05:07").
std::string FormatLongTime(const TimeOfDay& time);

// The telegram a member sends, in UTF-8. With an own name:
// "9:05:07 山田 さんから 会議室へ とのことです"; with an empty own name the
// machine's host name stands in and "とのことです" follows the text directly:
// "9:05:07 pc01 さんから 会議室へとのことです".
std::string ComposeMemberTelegram(const TimeOfDay& time,
                                  std::string_view own_name,
                                  std::string_view host_name,
                                  std::string_view text);

// The line a telegram's box shows below the text: where it came from
// ("送信元: 192.168.1.7"), and, when the telegram names its sender, whether
// that is where the sender should be: a member whose address in addr.dat
// (`names` and `addresses`, paired by position) is another dotted address,
// a name that addr.dat does not hold, or a notice "サーバーから" from
// another address than the server's (`server`, when it is a dotted
// address). A telegram can claim any name; this is how a member can tell.
std::string TelegramOrigin(std::string_view utf8_telegram,
                           std::string_view address,
                           const std::vector<std::string>& names,
                           const std::vector<std::string>& addresses,
                           std::string_view server);

// True when `utf8` holds nothing but blanks (half-width or full-width
// spaces, tabs, line ends): such a message is not sent.
bool IsBlankTelegram(std::string_view utf8);

// The length of the longest prefix of CP932 `bytes` that is at most
// `max_bytes` long and does not end inside a double-byte character.
std::size_t Cp932PrefixLength(std::string_view bytes, std::size_t max_bytes);

}  // namespace velta

#endif  // VELTA_CLIENT_TELEGRAM_TELEGRAM_TEXT_H_
