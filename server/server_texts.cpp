/*
 * Builds the server's display texts by joining fixed Japanese phrases around the caller's values.
 * Each function returns a new string and keeps no state; NoticeText reuses LongTimeText for its
 * leading time.
 */
#include "server/server_texts.h"

#include <cstdio>

namespace velta {

std::string ServerCaption(std::string_view prefix) {
  std::string caption(prefix);
  caption += "予定表サーバ veltsrv";
  return caption;
}

std::string ListeningText(std::string_view address, std::string_view port) {
  std::string text(address);
  text += "  port: ";
  text += port;
  text += " 番で待機中です";
  return text;
}

std::string ConnectedCountText(int count) {
  return "現在 " + std::to_string(count) + " 台接続されています";
}

std::string LongTimeText(const std::tm& time) {
  char text[32];
  // %d leaves the hour unpadded while %02d pads minutes and seconds, so 9, 5, 7 gives "9:05:07";
  // in-range fields need at most 8 characters, and snprintf truncates rather than writing past the
  // 32 bytes.
  std::snprintf(text, sizeof(text), "%d:%02d:%02d", time.tm_hour, time.tm_min,
                time.tm_sec);
  return text;
}

std::string NoticeText(const std::tm& time, std::string_view text) {
  std::string notice = LongTimeText(time);
  notice += " サーバーから ";
  notice += text;
  notice += " とのことです";
  return notice;
}

}  // namespace velta
