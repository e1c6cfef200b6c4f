/*
 * Converts between a file's bytes and a LineList. SplitLines and JoinLines do the text work.
 * LoadLines reads through a FileSystem, and SaveLines writes through ReplaceFile so that the file
 * is replaced in one step.
 */
#include "schedule/line_list.h"

#include "schedule/atomic_file.h"

namespace velta {

LineList SplitLines(std::string_view text) {
  LineList lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.emplace_back(text.substr(start, i - start));
    ++i;
    // A CR directly followed by LF is one line end, so "a\r\nb" gives "a" and "b" with no empty
    // line between them.
    if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
    start = i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLines(const LineList& lines) {
  size_t size = 0;
  // Two bytes are counted for each CR LF, so the text is allocated only once.
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

LineList LoadLines(const std::filesystem::path& path, FileSystem& file_system) {
  return SplitLines(file_system.ReadFile(path));
}

void SaveLines(const std::filesystem::path& path, const LineList& lines,
               FileSystem& file_system) {
  ReplaceFile(path, JoinLines(lines), file_system);
}

}  // namespace velta
