/*
 * Positions the overview's five week strips on a month and gives them one shared day list read
 * from "velta.lst". Each navigation step reloads the list first, so an unreadable file throws
 * before any strip moves. Position then sets every strip's week start to the weekday of the 1st
 * and puts strip i on day 1+7i, using the 1st when the month lacks that day. The month shown is
 * kept in year_ and month_, so steps never depend on where a strip was moved. Helpers give each
 * strip the overview's fonts, colours and fixed holiday list.
 */
#include "client/overview/month_overview_logic.h"

#include <utility>

#include "calendar/julius.h"
#include "schedule/cp932.h"
#include "schedule/file_names.h"

namespace velta {
namespace {

// Reading order of the strips as the list loads run: strips 2, 3, 4, 5,
// then 1.
constexpr std::array<int, MonthOverviewLogic::kStripCount> kLoadOrder = {
    1, 2, 3, 4, 0};

// Whether the month has the day; the ten days of October 1582 that the
// calendar reform dropped count as missing.
bool HasDay(int32_t year, uint8_t month, uint8_t day) {
  // An EJuliusError from IsValidDate counts as the day being absent. Position then falls back to
  // the 1st instead of throwing.
  try {
    return IsValidDate(year, month, day);
  } catch (const EJuliusError&) {
    return false;
  }
}

}  // namespace

TDayOfWeek FirstWeekdayOfMonth(int32_t year, uint8_t month) {
  // JuliusWeekday counts 1 = Sunday to 7 = Saturday.
  return static_cast<TDayOfWeek>(JuliusWeekday(DateToJulius(year, month, 1)) -
                                 1);
}

LineList MonthOverviewHolidayList() {
  // Encoded to CP932 once, on first use. Each call returns a copy of that list.
  static const LineList kLines = [] {
    LineList lines;
    for (const char* line :
         {"1,1,元旦", "1,15,成人の日", "2,11,建国の日", "4,29,みどりの日",
          "5,3,憲法記念日", "5,4,国民の休日", "5,5,こどもの日", "7,20,海の日",
          "9,15,敬老の日", "10,10,体育の日", "11,3,文化の日",
          "11,23,勤労感謝の日", "12,23,天皇誕生日"}) {
      lines.push_back(EncodeCp932(line));
    }
    return lines;
  }();
  return kLines;
}

void ConfigureOverviewStrip(TWeeklyCalendar& strip) {
  strip.SetColor(clInfoBk);
  strip.SetBorderColor(clInfoText);
  // Weekday, Saturday, Sunday, DayOfWeek, Holiday, SpecialDay, Rokuyo.
  constexpr std::array<TColor, TCalExFonts::kCount> kColors = {
      clBlack, clBlue, clRed, clWhite, clRed, clGreen, clBlack};
  TCalExFonts fonts;
  fonts.SetSynchronize(false);
  for (int i = 0; i < TCalExFonts::kCount; ++i) {
    TCalExFont font;
    font.name = "ＭＳ Ｐゴシック";
    font.height = -16;
    font.color = kColors[i];
    fonts.SetFont(i, font);
  }
  strip.SetFonts(fonts);
  strip.Fonts().SetSynchronize(false);
  // Sunday is only the starting value; Position replaces it with the weekday of the month's 1st.
  strip.SetFirstDayOfWeek(dowSun);
  strip.SetHolidayList(MonthOverviewHolidayList());
}

MonthOverviewLogic::MonthOverviewLogic(const Strips& strips,
                                       std::filesystem::path folder,
                                       FileSystem& file_system)
    : strips_(strips), folder_(std::move(folder)), file_system_(file_system) {}

void MonthOverviewLogic::Created() {
  PositionOnFirstStrip();
  LoadLists();
}

void MonthOverviewLogic::PositionOnFirstStrip() {
  Position(strips_[0]->Year(), strips_[0]->Month());
}

void MonthOverviewLogic::LoadLists() {
  // Read every time (a failure stops the step as before); split and index
  // only when the bytes changed since the last load.
  std::string text = file_system_.ReadFile(folder_ / kListFileName);
  const std::string* loaded =
      loaded_list_ ? loaded_list_->SourceText() : nullptr;
  // An unchanged file keeps the same shared list and index, so a step over identical bytes does
  // not split and index the list again. The first load, with no list yet, always builds one.
  if (loaded == nullptr || text != *loaded) {
    loaded_list_ = IndexedDayList::FromText(std::move(text));
  }
  ShareList(loaded_list_);
}

void MonthOverviewLogic::CopyList(const LineList& lines) {
  ShareList(MakeSharedDayList(lines));
}

void MonthOverviewLogic::ShareList(const SharedDayList& lines) {
  // One list and one day index for the five strips.
  for (int strip : kLoadOrder) strips_[strip]->SetSharedSpecialDayList(lines);
}

void MonthOverviewLogic::SetHolidayLaw(THolidayLaw law) {
  for (TWeeklyCalendar* strip : strips_) strip->SetHolidayLaw(law);
}

void MonthOverviewLogic::CurrentMonth() {
  LoadLists();
  for (int strip : kLoadOrder) strips_[strip]->GoToday();
  Position(strips_[0]->Year(), strips_[0]->Month());
}

void MonthOverviewLogic::PreviousMonth() { StepMonth(-1); }

void MonthOverviewLogic::NextMonth() { StepMonth(1); }

void MonthOverviewLogic::StepMonth(int step) {
  LoadLists();
  int32_t year = year_;
  // Example: month_ 12 with step +1 gives 13, which becomes January of the next year. month_ 1
  // with step -1 gives 0, which becomes December of the year before.
  int month = month_ + step;  // [0, 13]
  if (month < 1) {
    month = 12;
    --year;
  } else if (month > 12) {
    month = 1;
    ++year;
  }
  Position(year, static_cast<uint8_t>(month));
}

void MonthOverviewLogic::Position(int32_t year, uint8_t month) {
  // Computed before any strip moves. If FirstWeekdayOfMonth throws at the end of the calendars'
  // range, the strips, year_ and month_ all stay as they were.
  const TDayOfWeek first_weekday = FirstWeekdayOfMonth(year, month);
  // The week start is set on every strip before any date, so each SetDate lands its strip in a
  // week beginning on the 1st's weekday.
  for (int strip : kLoadOrder) strips_[strip]->SetFirstDayOfWeek(first_weekday);
  for (int strip = 0; strip < kStripCount; ++strip) {
    const auto day = static_cast<uint8_t>(1 + 7 * strip);
    // Days run 1, 8, 15, 22, 29. In February 2001 there is no 29th, so strip 5 shows the 1st
    // again.
    strips_[strip]->SetDate(year, month, HasDay(year, month, day) ? day : 1);
  }
  // Stored only after the strips have moved. StepMonth steps from these values, never from a strip
  // the user moved.
  year_ = year;
  month_ = month;
}

CivilDate MonthOverviewLogic::NoteDay(int strip) const {
  // at() throws std::out_of_range for a strip outside 0 to 4.
  const TWeeklyCalendar& calendar = *strips_.at(strip);
  return {calendar.Year(), calendar.Month(), calendar.Day()};
}

}  // namespace velta
