#ifndef VELTA_SCHEDULE_SERVER_FRAMES_H_
#define VELTA_SCHEDULE_SERVER_FRAMES_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velta {

// What the server sends a connection besides the list text of a broadcast:
// frames of NUL, a letter, fields each after one space, CR LF. A list text
// never holds a NUL, and an older client reloads the list on any bytes, so
// frames cost it one reload and nothing else.
//
//   G 1 NONCE     greeting, at once after the connection is accepted;
//                 NONCE binds the connection's signed notices
//   H             the hello was taken: from now on only frames come, and a
//                 publish is the frame P instead of the list text
//   P             a new list was published: load "velta.lst" again
//   K NUMBER      the signed notice NUMBER was applied
//   F NUMBER      notice NUMBER could not be saved; nothing of it applies
//   X NUMBER WHY  notice NUMBER was refused; WHY is one of kRefused…
//   J NUMBER LEN  the history asked for by notice NUMBER: LEN bytes of
//                 EncodeHistory follow the frame (its body)
inline constexpr char kGreetingFrame = 'G';
inline constexpr char kHelloTakenFrame = 'H';
inline constexpr char kPublishedFrame = 'P';
inline constexpr char kTakenFrame = 'K';
inline constexpr char kFailedFrame = 'F';
inline constexpr char kRefusedFrame = 'X';
inline constexpr char kHistoryFrame = 'J';
// The longest body a frame may carry.
inline constexpr std::size_t kMaxFrameBody = 16 * 1024 * 1024;
inline constexpr std::string_view kProtocolVersion = "1";

// Why a notice was refused.
inline constexpr std::string_view kRefusedNoKey = "key";       // server has none
inline constexpr std::string_view kRefusedMac = "mac";         // wrong or none
inline constexpr std::string_view kRefusedReplay = "replay";   // number seen
inline constexpr std::string_view kRefusedFormat = "format";   // malformed
inline constexpr std::string_view kRefusedJournal = "journal"; // unusable

// A frame is at most this long; a NUL not followed by a frame within it
// is taken as stray bytes.
inline constexpr std::size_t kMaxFrameBytes = 160;

struct ServerFrame {
  char kind = 0;
  std::vector<std::string> fields;
  std::string body;  // of a frame J
};

std::string EncodeFrame(char kind, std::initializer_list<std::string_view>
                                       fields = {});
// A frame J with its body.
std::string EncodeHistoryFrame(std::uint64_t number, std::string_view body);

// Splits what a client receives into frames and other bytes (the list
// text of a broadcast, from an older server or before the hello was taken).
class FrameReader {
 public:
  enum class Item { kNone, kFrame, kOther };

  void Append(std::string_view bytes) {
    started_ = started_ || !bytes.empty();
    buffer_.append(bytes);
  }
  // The next frame, or kOther for a run of bytes that are no frame (they
  // are dropped), or kNone when what is left may be the start of a frame.
  Item Next(ServerFrame& frame);
  // Whether any bytes were ever appended.
  bool Started() const { return started_; }
  std::size_t Buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
  bool started_ = false;
};

}  // namespace velta

#endif  // VELTA_SCHEDULE_SERVER_FRAMES_H_
