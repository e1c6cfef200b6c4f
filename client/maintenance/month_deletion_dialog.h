#ifndef VELTA_CLIENT_MAINTENANCE_MONTH_DELETION_DIALOG_H_
#define VELTA_CLIENT_MAINTENANCE_MONTH_DELETION_DIALOG_H_

#include <QDialog>
#include <functional>

#include "client/maintenance/list_maintenance.h"
#include "desktop/platform_ui.h"

class QSpinBox;

namespace velta {

// "データ削除画面": the month deletion window. Fixed size, centred on the
// screen, two halves divided by a line. Upper half: SpinEdit1 with
// "月分を削除します。", "削除" Button1, "キャンセル" Button2. Lower half:
// SpinEdit2 with "月分だけ残します。", "削除" Button3, "キャンセル" Button4.
//
// Each opening presets the boxes from the week strip's month
// (PresetsForMonth). Either "削除" asks for a confirmation that names the
// month, then sends the deletion to the server (ListMaintenance) and
// closes; the server's broadcast reloads the views. A failure is shown and
// the window stays open. Either "キャンセル" and Escape close without
// change.
//
// `maintenance` and `ui` must outlive the dialog. The main window sets the
// two hooks below and shows it with exec() from "月指定データ削除(&D)".
class TForm9 : public QDialog {
 public:
  TForm9(ListMaintenance& maintenance, PlatformUi& ui,
         QWidget* parent = nullptr);

  // The month (1 to 12) that the main window's week strip shows.
  std::function<int()> week_strip_month;
  // The week strip, the month view and the day view load their lists from
  // "velta.lst", in this order.
  std::function<void()> reload_views;
  // Sends the change to the server (MaintenanceViews::send_change).
  std::function<void(const ListChange& change, const LineList& before)>
      send_change;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void DeleteMonth();
  void KeepOnlyMonth();

  ListMaintenance& maintenance_;
  PlatformUi& ui_;
  QSpinBox* delete_box_;
  QSpinBox* keep_box_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_MAINTENANCE_MONTH_DELETION_DIALOG_H_
