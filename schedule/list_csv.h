// The schedule list as a CSV table for spreadsheets, and back.
//
// A table has a header row "日付,名前,予定" and one row per schedule line:
// the date as month "/" day (no year: a line holds none), the member name
// and the entry text. Cells are quoted when they hold a comma, a double
// quote or a line end, with double quotes doubled. Rows end with CR LF.
#ifndef VELTA_SCHEDULE_LIST_CSV_H_
#define VELTA_SCHEDULE_LIST_CSV_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/line_list.h"

namespace velta {

enum class CsvEncoding {
  kShiftJis,  // CP932 bytes, as the list file; what Japanese Excel opens
  kUtf8Bom,   // UTF-8 after a byte order mark
};

struct CsvExport {
  std::string bytes;  // the table in the chosen encoding
  int rows = 0;       // schedule lines written
  int skipped = 0;    // lines left out: not three fields, or empty
};

// The table of `lines` (CP932 list lines), in list order; with `month`
// (1 to 12) only that month's lines. The member name is the longest of
// `member_names` (CP932, as "user.dat" holds them) that begins the entry;
// an entry that begins with none has an empty name. Lines other than the
// three-field schedule lines (nth-weekday lines, malformed lines) are left
// out and counted.
CsvExport ExportListCsv(const LineList& lines,
                        const std::vector<std::string>& member_names,
                        std::optional<int> month = std::nullopt,
                        CsvEncoding encoding = CsvEncoding::kShiftJis);

// The cells of a CSV text (UTF-8): rows at CR LF, LF or CR outside quotes;
// a quoted cell may hold commas, doubled quotes and line ends. A text
// ending with a line end has no empty last row.
std::vector<std::vector<std::string>> ParseCsv(std::string_view utf8);

struct CsvImport {
  LineList lines;  // CP932 schedule lines, in table order
  // One message (UTF-8, Japanese) per row that gave no line, naming the row.
  std::vector<std::string> problems;
  // Rows whose name or text held a comma, now a full-width "，".
  int commas_replaced = 0;
};

// Reads a table written by ExportListCsv or by a spreadsheet: UTF-8 when it
// starts with a byte order mark or is valid UTF-8 throughout, CP932
// otherwise. The first row is a header when its date cell is no date.
// The date is "M/D", "YYYY/M/D" or "YYYY-MM-DD" (the year is dropped);
// the name may be empty, the text may not. A comma in a name or text (a
// field separator in the list) becomes "，"; a line end becomes a space.
CsvImport ImportListCsv(std::string_view bytes);

}  // namespace velta

#endif  // VELTA_SCHEDULE_LIST_CSV_H_
