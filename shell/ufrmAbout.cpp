#include "shell/ufrmAbout.h"

#include "model/uVarConst.h"
#include "remote/uCommandCatalogue.h"
#include "widgets/DialogLayout.h"
#include "widgets/udmResource.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于程序"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("pnl_Top"));
    band->setFixedHeight(73);
    // The selector matches only the object name set just above, so renaming the frame loses the
    // band's colour.
    band->setStyleSheet(QStringLiteral("#pnl_Top { background: #398DEE; }"));
    auto* picture = new QLabel(band);
    picture->setObjectName(QStringLiteral("img_Logo"));
    picture->setPixmap(AboutPixmap());
    picture->setAccessibleName(ProductName);
    auto* name = new QLabel(ProductName, band);
    name->setObjectName(QStringLiteral("lbl_ProductName"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The transparent background lets the band's colour show behind the name.
    name->setStyleSheet(QStringLiteral("color: #FFF8DC; font-weight: bold; font-size: 21px; background: transparent;"));
    auto* top = new QHBoxLayout(band);
    top->setContentsMargins(12, 4, 12, 5);
    top->addWidget(picture);
    top->addStretch(1);
    top->addWidget(name);

    lbl_version = new QLabel(QStringLiteral("当前版本：") + ClientVersionText(), this);
    lbl_version->setObjectName(QStringLiteral("lbl_version"));

    lbl_homepage = new QLabel(QStringLiteral("网站首页：") + SiteAddress(), this);
    lbl_homepage->setObjectName(QStringLiteral("lbl_homepage"));
    // The address can be selected and copied with the mouse, but clicking it opens nothing.
    lbl_homepage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lbl_copyright = new QLabel(QStringLiteral("版权所有 © 2016 Quorvane 开发团队，保留所有权利。"), this);
    lbl_copyright->setObjectName(QStringLiteral("lbl_copyright"));

    QFrame* line = NewRule(this);

    btn_Yes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btn_Yes->setObjectName(QStringLiteral("btn_Yes"));
    SetLeastSize(*btn_Yes, QSize(100, 32));
    // As the default button it also takes Enter, which accepts and closes the dialog.
    btn_Yes->setDefault(true);
    connect(btn_Yes, &QPushButton::clicked, this, &QDialog::accept);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(30, 19, 30, 0);
    lines->setSpacing(6);
    for (QLabel* label : {lbl_version, lbl_homepage, lbl_copyright}) {
        SetLeastSize(*label, QSize(0, 24));
        lines->addWidget(label);
    }
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 16);
    bottom->setSpacing(16);
    bottom->addWidget(line);
    bottom->addWidget(btn_Yes, 0, Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addLayout(lines);
    // This stretch takes any extra height, keeping the text near the band and the button at the
    // bottom.
    layout->addStretch(1);
    layout->addLayout(bottom);
    // The layouts above are laid out within this designed size of 421 by 282.
    FixDialogSize(*this, QSize(421, 282));
}
