#ifndef VELTA_CLIENT_NOTES_DETAIL_NOTE_DIALOG_H_
#define VELTA_CLIENT_NOTES_DETAIL_NOTE_DIALOG_H_

#include <QDialog>
#include <filesystem>

#include "client/notes/detail_note_logic.h"
#include "desktop/platform_ui.h"

class QLineEdit;
class QPlainTextEdit;

namespace velta {

// "詳細予定入力": the note of one day. Fixed size, centred on the screen.
// Text area Memo1; read-only date fields Edit1 (year), Edit2 (month), Edit3
// (day) followed by "年", "月", "日"; "閉じる" Button1.
//
// "閉じる", the close box and Escape write the note (nothing for an empty
// text). When the write fails the error is shown and the user chooses
// between closing without saving and going back to the text.
//
// `program_folder` holds the "dat" folder; `ui` and `file_system` must
// outlive the dialog. The month overview opens it with OpenForDate().
class TForm6 : public QDialog {
 public:
  TForm6(const std::filesystem::path& program_folder, PlatformUi& ui,
         QWidget* parent = nullptr,
         FileSystem& file_system = FileSystem::Default());

  // Loads the note of the day and shows the window modally; returns when it
  // has closed.
  void OpenForDate(int year, int month, int day);
  // The loading half of OpenForDate: empties the text area, loads the note
  // and fills the date fields, without showing the window.
  void LoadDay(int year, int month, int day);

  // "閉じる": writes the note and closes.
  void CloseAndSave();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PlatformUi& ui_;
  DetailNoteLogic logic_;
  QPlainTextEdit* memo_;
  QLineEdit* year_;
  QLineEdit* month_;
  QLineEdit* day_;
};

// Asked when a note could not be written, after the reason.
inline constexpr char kNoteNotSavedQuestion[] =
    "入力した内容は保存されていません。保存せずに閉じますか？";

}  // namespace velta

#endif  // VELTA_CLIENT_NOTES_DETAIL_NOTE_DIALOG_H_
