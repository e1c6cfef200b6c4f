#ifndef VELTA_CLIENT_OVERVIEW_MONTH_OVERVIEW_DIALOG_H_
#define VELTA_CLIENT_OVERVIEW_MONTH_OVERVIEW_DIALOG_H_

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "calendar/widgets/calendar_widget.h"
#include "client/overview/month_overview_logic.h"
#include "desktop/platform_ui.h"

class QLabel;

namespace velta {

// "月予定一覧": one month as five week strips. Fixed size (client area 689
// by 453), centred on the screen. Strip 1 WeeklyCalendar5 across the top;
// WeeklyCalendar1 and WeeklyCalendar2 on the left, WeeklyCalendar3 and
// WeeklyCalendar4 on the right, divided by a 3-pixel splitter; the bottom
// bar holds "前の月へ" Button1, "当月へ" Button2, "次の月へ" Button3, the year
// label Label1 followed by "年", and "閉じる" Button4.
//
// Each showing and each return from a note opens on the current month; the
// lists are reloaded from "velta.lst" at every navigation. A double-click on
// a strip calls OnOpenNote with the clicked day.
//
// `folder` holds "velta.lst"; `ui` and `file_system` must outlive the
// dialog. The main window creates it at program start (which loads the
// lists, silently: the main window reports an unreadable list) and shows it
// with exec().
class TForm5 : public QDialog {
 public:
  TForm5(const std::filesystem::path& folder, PlatformUi& ui,
         QWidget* parent = nullptr,
         FileSystem& file_system = FileSystem::Default());
  ~TForm5() override;

  MonthOverviewLogic& Logic() { return *logic_; }
  // Strip 1 to 5 in reading order, as index 0 to 4.
  WeeklyCalendarWidget* Strip(int index) const { return strips_.at(index); }

  // The buttons; errors are shown.
  void PreviousMonth();
  void CurrentMonth();
  void NextMonth();

  // A broadcast: every strip takes a copy of `lines`, open or not.
  void CopyList(const LineList& lines);
  // Follows the main window's holiday law.
  void SetHolidayLaw(THolidayLaw law);

  // Opens the detail note of a day modally and returns when it has closed
  // (the main window binds the note window's OpenForDate).
  std::function<void(int year, int month, int day)> OnOpenNote;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Navigate(void (MonthOverviewLogic::*step)());
  void OpenNote(int strip);
  void ShowYear();

  PlatformUi& ui_;
  std::array<WeeklyCalendarWidget*, MonthOverviewLogic::kStripCount> strips_;
  std::unique_ptr<MonthOverviewLogic> logic_;
  QLabel* year_label_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_OVERVIEW_MONTH_OVERVIEW_DIALOG_H_
