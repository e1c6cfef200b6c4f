/*
 * Converts between CP932 schedule lines and CSV tables. Export parses each line with
 * ParseScheduleLine, strips the longest matching member name off its text, and writes date, name
 * and text cells; cells are converted to UTF-8 only for the BOM encoding. Import picks the text's
 * encoding, splits cells with ParseCsv, checks the date and text, rewrites commas and line ends,
 * and rebuilds lines with MakeScheduleLine. A row that fails records a problem rather than
 * stopping the import.
 */
#include "schedule/list_csv.h"

#include <charconv>

#include "schedule/cp932.h"
#include "schedule/schedule_line.h"

namespace velta {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "日付,名前,予定";

// A cell is quoted only when it holds a comma, quote, CR or LF, with each quote doubled: a"b
// becomes "a""b".
std::string QuoteCell(std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(cell);
  }
  std::string out = "\"";
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Whether `text` (CP932) begins with `prefix`, comparing whole characters.
bool StartsWithName(std::string_view text, std::string_view prefix) {
  // An empty prefix never matches.
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four. A continuation byte or any other lead byte gives 0, which makes the text invalid.
    size_t length = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    // A sequence cut off by the end of the text is invalid.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars must consume the whole cell, so "5a" and "" give nothing.
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

struct MonthDay {
  int month;
  int day;
};

std::optional<MonthDay> ParseDate(std::string_view cell) {
  while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  std::vector<std::string_view> parts;
  // The separator is '-' whenever one is present, otherwise '/': "2026-10-01" splits at '-',
  // "9/25" at '/'.
  const char separator = cell.find('-') != std::string_view::npos ? '-' : '/';
  size_t start = 0;
  for (size_t at; (at = cell.find(separator, start)) != std::string_view::npos;
       start = at + 1) {
    parts.push_back(cell.substr(start, at - start));
  }
  parts.push_back(cell.substr(start));
  // With three parts the first is dropped unchecked: "2026/9/25" becomes {"9", "25"}.
  if (parts.size() == 3) parts.erase(parts.begin());  // the year
  if (parts.size() != 2) return std::nullopt;
  const std::optional<int> month = Number(parts[0]);
  const std::optional<int> day = Number(parts[1]);
  if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
    return std::nullopt;
  }
  return MonthDay{*month, *day};
}

// `text` fit for field 3: commas become "，", line ends spaces.
std::string FieldText(std::string_view text, bool& replaced) {
  std::string out;
  for (const char c : text) {
    if (c == ',') {
      out += "，";
      replaced = true;
    } else if (c == '\r' || c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

CsvExport ExportListCsv(const LineList& lines,
                        const std::vector<std::string>& member_names,
                        std::optional<int> month, CsvEncoding encoding) {
  // The list's own bytes go into a Shift-JIS table unchanged (no second
  // byte of a double-byte character is a comma, a quote or a line end), so
  // a byte the converter cannot read is kept, not turned into U+FFFD.
  const bool utf8 = encoding == CsvEncoding::kUtf8Bom;
  Cp932Converter converter;
  const auto cell = [&](std::string_view cp932) {
    return QuoteCell(utf8 ? converter.ToUtf8(cp932) : std::string(cp932));
  };
  CsvExport result;
  // The header literal is UTF-8; the Shift-JIS table gets it converted.
  result.bytes = utf8 ? std::string(kBom) + std::string(kHeader)
                      : converter.FromUtf8(kHeader);
  result.bytes += "\r\n";
  for (const std::string& line : lines) {
    const std::optional<ScheduleEntry> entry = ParseScheduleLine(line);
    if (!entry) {
      // Empty lines are left out silently; only non-empty unparsable lines count as skipped.
      if (!line.empty()) ++result.skipped;
      continue;
    }
    // Lines of other months count neither as rows nor as skipped.
    if (month && entry->month != *month) continue;
    std::string_view member;
    for (const std::string& name : member_names) {
      // The longest prefix wins whatever the list order: with names "A" and "AB", the entry "ABx"
      // takes "AB".
      if (name.size() > member.size() && StartsWithName(entry->text, name)) {
        member = name;
      }
    }
    const std::string_view text =
        std::string_view(entry->text).substr(member.size());
    // Dates are written unpadded, month then day, as in 5/3.
    result.bytes +=
        std::to_string(entry->month) + "/" + std::to_string(entry->day);
    result.bytes += ',' + cell(member) + ',' + cell(text) + "\r\n";
    ++result.rows;
  }
  return result;
}

std::vector<std::vector<std::string>> ParseCsv(std::string_view utf8) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  bool row_open = false;
  // Closes the current cell, then the row.
  const auto end_row = [&] {
    row.push_back(std::move(cell));
    cell.clear();
    rows.push_back(std::move(row));
    row.clear();
    row_open = false;
  };
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (quoted) {
      // Inside quotes every byte, comma and line end included, joins the cell. A doubled quote
      // gives one quote, and a single quote closes. Bytes after the closing quote still join the
      // same cell: "a"b gives ab.
      if (c != '"') {
        cell += c;
      } else if (i + 1 < utf8.size() && utf8[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    // Any byte read outside quotes opens a row; end_row clears the flag again, so a text ending in
    // a line end adds no empty last row.
    row_open = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\r' || c == '\n') {
      // CR LF ends one row; a lone CR or LF also ends one, so "\n\n" yields a row holding one
      // empty cell.
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      end_row();
    } else {
      cell += c;
    }
  }
  // An unclosed quote at the end still yields its row.
  if (row_open || quoted) end_row();
  return rows;
}

CsvImport ImportListCsv(std::string_view bytes) {
  CsvImport result;
  std::string utf8;
  if (bytes.substr(0, kBom.size()) == kBom) {
    utf8 = bytes.substr(kBom.size());
  } else if (IsValidUtf8(bytes)) {
    utf8 = bytes;
  } else {
    utf8 = DecodeCp932(bytes);
  }
  const std::vector<std::vector<std::string>> rows = ParseCsv(utf8);
  Cp932Converter converter;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    // r + 1 counts CSV rows, not file lines, so a quoted cell holding a line end stays one row.
    const std::string where = std::to_string(r + 1) + "行目: ";
    // A blank line or a row of only spaces is skipped without a problem.
    const bool blank =
        row.size() == 1 && row[0].find_first_not_of(' ') == std::string::npos;
    if (blank) continue;
    const std::optional<MonthDay> date = ParseDate(row[0]);
    if (!date) {
      // Any first row with no readable date is taken as the header and dropped without a problem.
      if (r == 0) continue;  // the header
      result.problems.push_back(where + "日付が読めません (" + row[0] + ")");
      continue;
    }
    // The name may be empty; cells after the third are ignored.
    if (row.size() < 3 || row[2].empty()) {
      result.problems.push_back(where + "予定がありません");
      continue;
    }
    bool replaced = false;
    const std::string member = FieldText(row[1], replaced);
    const std::string text = FieldText(row[2], replaced);
    // A throw from the conversion or from MakeScheduleLine becomes this row's problem, and the
    // import carries on.
    try {
      result.lines.push_back(MakeScheduleLine(date->month, date->day,
                                              converter.FromUtf8(member),
                                              converter.FromUtf8(text)));
      // Only rows that became lines are counted.
      if (replaced) ++result.commas_replaced;
    } catch (const std::exception& e) {
      result.problems.push_back(where + e.what());
    }
  }
  return result;
}

}  // namespace velta
