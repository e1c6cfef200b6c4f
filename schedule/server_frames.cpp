/*
 * Encodes server frames (NUL, kind letter, space-led fields, CR LF, and for J a length-counted
 * body) and splits a received byte stream back into frames and runs of other bytes.
 * FrameReader::Next works on the buffer that Append grows. Each call consumes at most one item
 * from its front, so callers repeat it until kNone.
 */
#include "schedule/server_frames.h"

#include <charconv>

namespace velta {

std::string EncodeFrame(char kind,
                        std::initializer_list<std::string_view> fields) {
  // The leading NUL marks a frame, since list text never holds one.
  std::string frame(1, '\0');
  frame += kind;
  for (std::string_view field : fields) {
    frame += ' ';
    frame += field;
  }
  frame += "\r\n";
  return frame;
}

std::string EncodeHistoryFrame(std::uint64_t number, std::string_view body) {
  std::string frame = EncodeFrame(
      kHistoryFrame, {std::to_string(number), std::to_string(body.size())});
  frame += body;
  return frame;
}

FrameReader::Item FrameReader::Next(ServerFrame& frame) {
  if (buffer_.empty()) return Item::kNone;
  // Bytes before the next NUL, or all bytes if there is none, are other bytes and are dropped as
  // one kOther.
  if (buffer_[0] != '\0') {
    const std::size_t nul = buffer_.find('\0');
    buffer_.erase(0, nul == std::string::npos ? buffer_.size() : nul);
    return Item::kOther;
  }
  const std::size_t end = buffer_.find("\r\n");
  if (end == std::string::npos) {
    // Without a CR LF, keep waiting while the buffer is shorter than a frame may be. Past that,
    // drop only the NUL so the next call resumes at the following byte.
    if (buffer_.size() < kMaxFrameBytes) return Item::kNone;
    buffer_.erase(0, 1);
    return Item::kOther;
  }
  // end < 2 means there is no kind letter, and a NUL before the CR LF means a frame starts inside
  // this one; dropping just the NUL lets the reader resync.
  if (end < 2 || end > kMaxFrameBytes ||
      buffer_.find('\0', 1) < end) {
    buffer_.erase(0, 1);
    return Item::kOther;
  }
  frame.kind = buffer_[1];
  frame.fields.clear();
  std::string_view rest(buffer_.data() + 2, end - 2);
  while (!rest.empty()) {
    // Each field must follow a space; "\0Pxx\r\n" fails here, and doubled spaces yield empty
    // fields.
    if (rest[0] != ' ') {
      buffer_.erase(0, 1);
      return Item::kOther;
    }
    rest.remove_prefix(1);
    const std::size_t space = rest.find(' ');
    frame.fields.emplace_back(rest.substr(0, space));
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space);
  }
  std::size_t body = 0;
  if (frame.kind == kHistoryFrame) {
    // For J the last field is the body length, and exactly two fields are required.
    const std::string& length = frame.fields.empty() ? "" : frame.fields.back();
    const auto [at, error] =
        std::from_chars(length.data(), length.data() + length.size(), body);
    if (frame.fields.size() != 2 || error != std::errc() ||
        at != length.data() + length.size() || body > kMaxFrameBody) {
      buffer_.erase(0, 1);
      return Item::kOther;
    }
    // If the body has not fully arrived, nothing is consumed, and the whole frame is parsed again
    // on a later call.
    if (buffer_.size() - (end + 2) < body) return Item::kNone;
    frame.body = buffer_.substr(end + 2, body);
  } else {
    frame.body.clear();
  }
  buffer_.erase(0, end + 2 + body);
  return Item::kFrame;
}

}  // namespace velta
