#ifndef VELTA_SERVER_SERVER_TEXTS_H_
#define VELTA_SERVER_SERVER_TEXTS_H_

#include <ctime>
#include <string>
#include <string_view>

namespace velta {

// Fixed texts of the server program. All are UTF-8; the notice text goes on
// the wire only after conversion to CP932.
inline constexpr char kDefaultServerPort[] = "701";
inline constexpr char kNoticePort[] = "9821";  // the clients' telegram port
inline constexpr char kServerVersionText[] = "Ver 1.45";
inline constexpr char kServerErrorText[] = "サーバーエラーです";

// "<prefix>予定表サーバ veltsrv": the window caption names the program.
std::string ServerCaption(std::string_view prefix);

// "<address>  port: <port> 番で待機中です" (two blanks before "port:").
std::string ListeningText(std::string_view address, std::string_view port);

// "現在 <count> 台接続されています".
std::string ConnectedCountText(int count);

// The time of day as the Japanese long time format writes it: "9:05:07".
std::string LongTimeText(const std::tm& time);

// "<H:mm:ss> サーバーから <text> とのことです".
std::string NoticeText(const std::tm& time, std::string_view text);

}  // namespace velta

#endif  // VELTA_SERVER_SERVER_TEXTS_H_
