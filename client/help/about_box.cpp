/*
 * Builds the fixed-size About dialog. A sunken panel shows the program icon beside the product
 * name and version, and an OK button centred below it accepts the dialog. The constructor holds
 * all of the behaviour. The object names it sets are the ones the tests use to look up the
 * widgets.
 */
#include "client/help/about_box.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velta {

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("OKBottomDlg");
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));

  // Falling back to the style's information icon keeps the 48×48 label from being empty when the
  // application has no window icon.
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) {
    icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  }
  auto* program_icon = new QLabel;
  program_icon->setObjectName("ProgramIcon");
  program_icon->setPixmap(icon.pixmap(48, 48));

  auto* product = new QLabel(QString::fromUtf8(kProductTitle));
  product->setObjectName("ProductName");
  QFont title_font = product->font();
  title_font.setPixelSize(20);
  title_font.setBold(true);
  product->setFont(title_font);
  auto* version = new QLabel(QString::fromUtf8(kProductVersion));
  version->setObjectName("Version");

  auto* texts = new QVBoxLayout;
  texts->addWidget(product);
  texts->addWidget(version);
  texts->addStretch();
  auto* panel = new QFrame;
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* panel_layout = new QHBoxLayout(panel);
  panel_layout->setContentsMargins(16, 16, 24, 16);
  panel_layout->setSpacing(16);
  panel_layout->addWidget(program_icon, 0, Qt::AlignTop);
  panel_layout->addLayout(texts, 1);
  panel->setMinimumWidth(260);

  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addLayout(buttons);
  // SetFixedSize makes the dialog take its layout's size hint and stops the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace velta
