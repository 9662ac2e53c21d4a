// SPDX-License-Identifier: Apache-2.0
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/qt/banner_image.h"
#include "app/qt/control_factory.h"
#include "app/qt/main_controls.h"
#include "app/qt/window_fonts.h"
#include "build_info.h"

namespace bootlens {
namespace {

// Hands its argument back, so a label can be made, centred and added to a layout in one
// expression.
QLabel* Centred(QLabel* label) {
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

}  // namespace

// Only the banner is stored in `c`; the other widgets stay local to this function and are reached
// later through the page's widget tree.
QWidget* BuildAboutPage(MainControls& c) {
  QWidget* page = MakePage("TabSheetAbout");
  page->setFont(ControlFont(13));

  QFrame* panel = MakePanel("Panel2", QColor(232, 232, 232));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  panel->setFixedSize(440, 320);

  // Constructing the layout with the panel installs it there, and widgets added to it become the
  // panel's children, which Qt deletes together with the panel.
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(20, 20, 20, 20);
  box->setSpacing(8);
  box->addWidget(Centred(MakeBoldLabel("Label5", QStringLiteral("Bootlens"))));
  box->addWidget(Centred(MakeLabel("Label8", QStringLiteral("Program written by Quarrystone"))));
  box->addSpacing(10);
  box->addWidget(Centred(MakeLabel("Label9", QStringLiteral("For more information please visit"))));
  QLabel* web = Centred(MakeBoldLabel("Label11", QString::fromUtf8(build_info::kWebAddress)));
  web->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->addWidget(web);
  QLabel* mail = Centred(MakeLabel(
      "Label10",
      QStringLiteral("or write to  %1  !").arg(QString::fromUtf8(build_info::kMailAddress))));
  mail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->addWidget(mail);
  // Takes up the spare height, so the labels stay at the top of the panel and the banner sits at
  // its bottom.
  box->addStretch(1);

  c.image1 = new BannerImage;
  c.image1->setObjectName(QStringLiteral("Image1"));
  // The size the banner is designed for, so its painter scales by 175 / 175 = 1 and 83 / 83 = 1.
  c.image1->setFixedSize(175, 83);
  c.image1->setToolTip(QString::fromUtf8(build_info::kDonationAddress));
  box->addWidget(c.image1, 0, Qt::AlignHCenter);

  // The licence sits below the panel, outside it, so the panel keeps its own lines.
  QLabel* licence =
      Centred(MakeLabel("LabelLicence", QStringLiteral("Released under the Apache License 2.0")));
  licence->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* centre = new QGridLayout(page);
  // Rows 0 and 3 hold no widget and share the spare height equally, which keeps the panel and the
  // licence together in the vertical middle.
  centre->setRowStretch(0, 1);
  centre->addWidget(panel, 1, 0, Qt::AlignCenter);
  centre->addWidget(licence, 2, 0, Qt::AlignHCenter | Qt::AlignTop);
  centre->setRowStretch(3, 1);
  return page;
}

}  // namespace bootlens
