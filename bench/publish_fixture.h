#ifndef VELTA_BENCH_PUBLISH_FIXTURE_H_
#define VELTA_BENCH_PUBLISH_FIXTURE_H_

// What the publish benchmark and its bare fan-out floor share, so that both
// send the same bytes to clients connected the same way.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "schedule/cp932.h"

namespace velta {

// A client connection to `port` on loopback; aborts when there is none.
inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    std::abort();
  }
  return fd;
}

// A list of `count` lines in CP932 with CR LF: ten members, a year of
// leave, trips and meetings.
inline std::string TenMemberList(int count) {
  const char* names[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤",
                         "渡辺", "山本", "中村", "小林", "加藤"};
  const char* entries[] = {"午前半休",     "午後半休",       "年休",
                           "出張 大阪",    "会議 第2会議室", "研修",
                           "外出 14時戻り"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int month = 12 - i % 12;
    const int day = 1 + (i * 7) % 28;
    text += std::to_string(month) + "," + std::to_string(day) + "," +
            names[i % 10] + entries[i % 7] + "\r\n";
  }
  return EncodeCp932(text);
}

}  // namespace velta

#endif  // VELTA_BENCH_PUBLISH_FIXTURE_H_
