/*
 * Builds a frameless, always-on-top notice dialog: a bold centred title between two horizontal
 * rules, a read-only scrolling text of the platform rules, and one default button that accepts the
 * dialog. The text is fixed, and nothing is read back from the dialog but its result.
 */
#include "shell/ufrmNotice.h"

#include "widgets/DialogLayout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Each string is one display line. The empty QString entries become blank lines between the
// numbered rules once they are joined, and some rules carry on in the next entry as a wrapped
// tail.
QStringList TfrmNotice::NoticeLines() {
    return {
        QStringLiteral("一、严禁通过旺旺联系对方并带有平台，刷钻，刷信誉等忌讳字眼；"),
        QStringLiteral("    (请使用QQ联系对方)，发布绑定以外的店铺直接封号处理"),
        QString(),
        QStringLiteral("二、禁止以任何理由给对方差评及非100%好评等行为；"),
        QString(),
        QStringLiteral("三、严禁好评乱写评语，广告评语或恶意乱写评语；"),
        QString(),
        QStringLiteral("四、禁止在发布一个任务却以各种理由让接手方拍淘宝多个商品/链"),
        QStringLiteral("接；"),
        QStringLiteral("    禁止发布同一件产品，禁止要求多拍！出现问题一律自行负责"),
        QString(),
        QStringLiteral("五、禁止接手人使用淘宝客链接赚取佣金以及使用信用卡购买任务商"),
        QStringLiteral("品；"),
    };
}

TfrmNotice::TfrmNotice(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNotice"));
    setWindowTitle(QStringLiteral("重要提示"));
    // Without a frame there is no title bar and no close button, so the dialog is left through the
    // default button, Enter or its Y mnemonic.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAutoFillBackground(true);
    // The id selector matches the object name set above, so the white background and blue border
    // apply to the dialog itself and not to its children.
    setStyleSheet(QStringLiteral("#frmNotice { background: white; border: 1px solid #398DEE; }"));

    lbl_Title = new QLabel(QStringLiteral(" [ 重点提醒 ] "), this);
    lbl_Title->setObjectName(QStringLiteral("lbl_Title"));
    SetLeastSize(*lbl_Title, QSize(0, 24));
    lbl_Title->setAlignment(Qt::AlignCenter);
    lbl_Title->setStyleSheet(QStringLiteral("color: #0066CC; font-weight: bold; font-size: 13px;"));

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setAccessibleName(QStringLiteral("重点提醒"));
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Joining with a newline turns each QString() entry into an empty line, and wrapping at the
    // widget width folds long lines inside the fixed width.
    RichEdit1->setPlainText(NoticeLines().join(u'\n'));

    btn_OK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    SetLeastSize(*btn_OK, QSize(100, 32));
    btn_OK->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);

    // The title between two rules, the text taking what is left, the button in the middle below.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 13);
    layout->setSpacing(0);
    layout->addWidget(NewRule(this));
    layout->addSpacing(4);
    layout->addWidget(lbl_Title);
    layout->addSpacing(6);
    layout->addWidget(NewRule(this));
    layout->addSpacing(8);
    layout->addWidget(RichEdit1, 1);
    layout->addSpacing(12);
    layout->addWidget(btn_OK, 0, Qt::AlignHCenter);
    FixDialogSize(*this, QSize(426, 403));
}
