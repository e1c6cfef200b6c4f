#include "schedule/server_frames.h"

#include <gtest/gtest.h>

namespace velta {
namespace {

// Feeds `bytes` in pieces of `piece` bytes and lists what comes out: a
// frame as its letter and fields, other bytes as "~".
std::vector<std::string> Read(const std::string& bytes, std::size_t piece) {
  FrameReader reader;
  std::vector<std::string> items;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Append(std::string_view(bytes).substr(at, piece));
    ServerFrame frame;
    for (FrameReader::Item item; (item = reader.Next(frame)) !=
                                 FrameReader::Item::kNone;) {
      if (item == FrameReader::Item::kOther) {
        if (items.empty() || items.back() != "~") items.push_back("~");
        continue;
      }
      std::string text(1, frame.kind);
      for (const std::string& field : frame.fields) text += "|" + field;
      if (!frame.body.empty()) text += "[" + frame.body + "]";
      items.push_back(text);
    }
  }
  return items;
}

TEST(FrameReaderTest, FramesAreFoundInAnyPiecesAndListTextsBetweenThem) {
  const std::string greeting = EncodeFrame(kGreetingFrame, {"1", "abc"});
  EXPECT_EQ(greeting, std::string("\0G 1 abc\r\n", 10));
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
  } cases[] = {
      {"greeting", greeting, {"G|1|abc"}},
      {"frames", greeting + EncodeFrame('P') + EncodeFrame('K', {"3"}),
       {"G|1|abc", "P", "K|3"}},
      {"list-text-between",
       greeting + "9,24,佐藤年休\r\n10,1,x\r\n" + EncodeFrame('H'),
       {"G|1|abc", "~", "H"}},
      {"older-server-list", "9,24,x\r\n", {"~"}},
      {"nul-without-end", std::string("\0", 1) + std::string(200, 'x'),
       {"~"}},
      {"bad-field", std::string("\0Pxx\r\n", 6) + EncodeFrame('P'),
       {"~", "P"}},
      // A body may hold frame bytes and line ends; it is taken whole.
      {"history-body",
       EncodeHistoryFrame(4, std::string("#1\r\n\0P\r\n", 8)) +
           EncodeFrame('P'),
       {"J|4|8[" + std::string("#1\r\n\0P\r\n", 8) + "]", "P"}},
      {"empty-history", EncodeHistoryFrame(5, "") + EncodeFrame('P'),
       {"J|5|0", "P"}},
      {"history-without-length", EncodeFrame('J', {"4"}) + EncodeFrame('P'),
       {"~", "P"}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3},
                              std::size_t{1024}}) {
      std::vector<std::string> items = Read(c.bytes, piece);
      // Byte by byte a run of other bytes may show as several runs.
      EXPECT_EQ(items, c.items) << c.name << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace velta
