#ifndef VELTA_CLIENT_HELP_ABOUT_BOX_H_
#define VELTA_CLIENT_HELP_ABOUT_BOX_H_

#include <QDialog>

namespace velta {

inline constexpr char kProductTitle[] = "velta";
inline constexpr char kProductVersion[] = "ver 1.45";

// "ﾊﾞｰｼﾞｮﾝ情報": the About box. Fixed size, centred on its parent: the
// program icon, ProductName "velta", Version "ver 1.45" and "OK" (OKBtn,
// also Enter and Escape). The main window creates one at start and shows it
// with exec() from "ﾊﾞｰｼﾞｮﾝ情報(&A)...".
class TOKBottomDlg : public QDialog {
 public:
  explicit TOKBottomDlg(QWidget* parent = nullptr);
};

}  // namespace velta

#endif  // VELTA_CLIENT_HELP_ABOUT_BOX_H_
