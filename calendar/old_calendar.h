// The old lunisolar calendar table (JDOLDCAL) and the rokuyo cycle.
#ifndef VELTA_CALENDAR_OLD_CALENDAR_H_
#define VELTA_CALENDAR_OLD_CALENDAR_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velta {

// The JDOLDCAL text exactly as the program carries it: 260 lines
// "julius,code" with CR LF, 2939 bytes, 1989-12-28 to the closing line
// 2010-12-06.
extern const std::string_view kJdOldCalText;

// The continuation of the table from its closing line 2455537 (2010-12-06,
// old month 11) to 2470185 (2051-01-13), same line format. The 2033 month
// after month 11 is the leap month 111.
extern const std::string_view kOldCalExtensionText;

// An old-calendar date. `month` is 1..12, or 100 + m for the leap month after
// month m; both fields are 0 for a day the table does not cover.
struct OldDate {
  uint8_t month = 0;
  uint8_t day = 0;
  friend bool operator==(const OldDate&, const OldDate&) = default;
};

// A parsed old-calendar table: the first day of each old month in order.
// The last entry only closes the month before it.
class OldCalendarTable {
 public:
  struct Month {
    int32_t first_day;  // Julian day number
    uint8_t code;       // month code as in OldDate
  };

  // Parses lines "julius,code" separated by CR, LF or CR LF; blanks and
  // control bytes before a field are skipped. Returns an empty table (which
  // covers no day) when any non-empty line is not of that form.
  static OldCalendarTable Parse(std::string_view text);

  // Builds a table from months that must strictly increase.
  explicit OldCalendarTable(std::vector<Month> months = {})
      : months_(std::move(months)) {}

  OldDate Lookup(int32_t julius) const;
  const std::vector<Month>& months() const& { return months_; }
  const std::vector<Month>& months() const&& = delete;

 private:
  std::vector<Month> months_;
};

// Old month and day of a day number from JDOLDCAL; (0, 0) outside
// 1989-12-28..2010-12-05.
OldDate OldCalendarDate(int32_t julius);
void OldCalendarDate(int32_t julius, uint8_t& month, uint8_t& day);

// Rokuyo index 0..6 of a day number from JDOLDCAL; 0 ("不明") outside it.
uint8_t Rokuyo(int32_t julius);

// The same lookups over JDOLDCAL followed by its continuation: covered from
// 1989-12-28 to 2051-01-12.
OldDate ExtendedOldCalendarDate(int32_t julius);
uint8_t ExtendedRokuyo(int32_t julius);

// Rokuyo index of an old date: 0 for (0, 0), a leap month counts as the
// month it repeats.
uint8_t RokuyoOfOldDate(OldDate date);

// Name tables, UTF-8 (display texts, never written to files).
inline constexpr std::array<const char*, 7> RokuyoNames = {
    "不明", "先勝", "友引", "先負", "仏滅", "大安", "赤口"};
inline constexpr std::array<const char*, 10> StemNames = {
    "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
inline constexpr std::array<const char*, 12> BranchNames = {
    "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
// From the vernal equinox in 15-degree steps; entry 13 is spelled "寒路".
inline constexpr std::array<const char*, 24> SolarTermNames = {
    "春分", "清明", "穀雨", "立夏", "小満", "芒種", "夏至", "小暑",
    "大暑", "立秋", "処暑", "白露", "秋分", "寒路", "霜降", "立冬",
    "小雪", "大雪", "冬至", "小寒", "大寒", "立春", "雨水", "啓蟄"};

}  // namespace velta

#endif  // VELTA_CALENDAR_OLD_CALENDAR_H_
