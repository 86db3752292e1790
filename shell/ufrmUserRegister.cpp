/*
 * Sign-up dialog: it collects login name, password, QQ number, shop-keeper name, buyer account and
 * an optional inviter id, checks that the first five are not empty, and sends all six as one
 * cmRegister request through its RequestQueue. Each time it is shown it re-reads the invitation
 * cookie, and a non-empty cookie locks the inviter field to the id found there. On reply code 1 it
 * reports success, emits registered with the typed name and password, and accepts. On code 0 it
 * shows the server's reason and stays open.
 */
#include "shell/ufrmUserRegister.h"

#include "model/uAccountInput.h"
#include "model/uVarConst.h"
#include "widgets/ClickLabel.h"
#include "widgets/DialogLayout.h"
#include "widgets/RequestQueue.h"
#include "widgets/udmResource.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Always returns an empty string, so FormShow leaves the inviter field editable and keeps what the
// user typed.
QString ReadInviteCookie() { return QString(); }

TfrmUserRegister::TfrmUserRegister(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_requests(new RequestQueue(services, this)) {
    setObjectName(QStringLiteral("frmUserRegister"));
    setWindowTitle(QStringLiteral("用户注册"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    grp_UserInfo = new QGroupBox(QStringLiteral("填写注册用户信息："), this);
    grp_UserInfo->setObjectName(QStringLiteral("grp_UserInfo"));
    auto* form = new QGridLayout(grp_UserInfo);
    form->setContentsMargins(19, 9, 10, 10);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(6);
    // Every captioned row gets a 100×26 caption and a 220×26 box, so all six input rows line up in
    // the same columns.
    const QSize caption(100, 26);
    const QSize box(220, 26);

    edt_username = AddCaptionedRow(
        *form, 0, {QStringLiteral("Label1"), QStringLiteral("登录用户名："), QStringLiteral("edt_username")}, Label1,
        caption, box);
    edt_userpass = AddCaptionedRow(
        *form, 1, {QStringLiteral("Label2"), QStringLiteral("登录密码："), QStringLiteral("edt_userpass")}, Label2,
        caption, box);
    edt_qq = AddCaptionedRow(*form, 2, {QStringLiteral("Label6"), QStringLiteral("QQ号码："), QStringLiteral("edt_qq")},
                             Label6, caption, box);
    edt_shopkeeperusername = AddCaptionedRow(
        *form, 3, {QStringLiteral("Label3"), QStringLiteral("淘宝掌柜名："), QStringLiteral("edt_shopkeeperusername")},
        Label3, caption, box);
    edt_taobaoxiaohao = AddCaptionedRow(
        *form, 4, {QStringLiteral("Label4"), QStringLiteral("淘宝小号："), QStringLiteral("edt_taobaoxiaohao")}, Label4,
        caption, box);

    // The two hints under the buyer account, close together, reaching past the boxes' right edge.
    Label5 = new QLabel(QStringLiteral("为保证店铺安全，请尽量使用小号接任务"), grp_UserInfo);
    Label5->setObjectName(QStringLiteral("Label5"));
    SetLeastSize(*Label5, QSize(0, 20));
    Label5->setStyleSheet(QStringLiteral("color: #E8611A;"));

    Label8 = new QLabel(QStringLiteral("如果没有淘宝小号，可以联系客服购买"), grp_UserInfo);
    Label8->setObjectName(QStringLiteral("Label8"));
    SetLeastSize(*Label8, QSize(226, 24));
    img_QQXiaohao = new ClickLabel(QStringLiteral("img_QQXiaohao"), grp_UserInfo);
    img_QQXiaohao->setPixmap(QQContactPixmap());
    img_QQXiaohao->setAccessibleName(QStringLiteral("联系客服"));
    img_QQXiaohao->setToolTip(QStringLiteral("联系客服"));
    // The lambda captures this as the connection's context, so the connection ends when the dialog
    // is destroyed.
    connect(img_QQXiaohao, &ClickLabel::clicked, this, [this] { OpenLink(m_services, this, SupportQQChatLink()); });

    auto* contact = new QHBoxLayout;
    contact->setSpacing(4);
    contact->addWidget(Label8);
    contact->addWidget(img_QQXiaohao);
    contact->addStretch(1);
    auto* hints = new QVBoxLayout;
    hints->setContentsMargins(0, 0, 0, 4);
    hints->setSpacing(2);
    hints->addWidget(Label5);
    hints->addLayout(contact);
    // Row 5 has no caption: the hints start in column 1 and span two columns, between the
    // buyer-account row and the inviter row.
    form->addLayout(hints, 5, 1, 1, 2);

    edt_inviteuserid = AddCaptionedRow(
        *form, 6, {QStringLiteral("Label7"), QStringLiteral("邀请人ID："), QStringLiteral("edt_inviteuserid")}, Label7,
        caption, box);
    edt_inviteuserid->setPlaceholderText(QStringLiteral("如果没有邀请人ID，请留空"));
    // Column 2 takes the spare width and the empty row 7 takes the spare height, so the filled
    // rows stay packed at the top left of the group.
    form->setColumnStretch(2, 1);
    form->setRowStretch(7, 1);

    btn_register = new QPushButton(QStringLiteral("注册账户"), this);
    btn_register->setObjectName(QStringLiteral("btn_register"));
    SetLeastSize(*btn_register, QSize(105, 32));
    btn_register->setDefault(true);
    connect(btn_register, &QPushButton::clicked, this, &TfrmUserRegister::btn_registerClick);

    btn_Close = new QPushButton(QStringLiteral("关闭窗口"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    SetLeastSize(*btn_Close, QSize(105, 32));
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(btn_register);
    buttons->addWidget(btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 12);
    layout->setSpacing(10);
    layout->addWidget(grp_UserInfo, 1);
    layout->addLayout(buttons);
    FixDialogSize(*this, QSize(471, 346));

    // Tab order follows the visual order, including the contact image between the buyer account
    // and the inviter id, as in row 5.
    setTabOrder(edt_username, edt_userpass);
    setTabOrder(edt_userpass, edt_qq);
    setTabOrder(edt_qq, edt_shopkeeperusername);
    setTabOrder(edt_shopkeeperusername, edt_taobaoxiaohao);
    setTabOrder(edt_taobaoxiaohao, img_QQXiaohao);
    setTabOrder(img_QQXiaohao, edt_inviteuserid);
    setTabOrder(edt_inviteuserid, btn_register);
    setTabOrder(btn_register, btn_Close);
}

void TfrmUserRegister::showEvent(QShowEvent* event) {
    // The base handler runs first. FormShow runs on every show, not only the first, so the cookie
    // is re-read each time the dialog opens.
    QDialog::showEvent(event);
    FormShow();
}

void TfrmUserRegister::FormShow() {
    const QString cookie = ReadInviteCookie();
    // An empty cookie leaves the field enabled, and a non-empty one disables it even when it holds
    // no inviter id.
    edt_inviteuserid->setEnabled(cookie.isEmpty());
    QString inviter;
    const QString prefix = QStringLiteral("inviteuid=");
    // Takes the first line that starts with inviteuid= after TrimControls. For a cookie
    // "a=1\ninviteuid=42" the field is disabled and shows 42. A non-empty cookie without such a
    // line disables the field and leaves it blank.
    for (const QString& line : cookie.split(u'\n')) {
        const QString entry = TrimControls(line);
        if (entry.startsWith(prefix)) {
            inviter = entry.mid(prefix.size());
            break;
        }
    }
    // Only a non-empty cookie overwrites the field, so with no cookie an id the user typed
    // survives a re-show.
    if (!cookie.isEmpty()) edt_inviteuserid->setText(inviter);
}

void TfrmUserRegister::btn_registerClick() {
    RunGuarded(m_services, this, [this] { signUp(); });
}

void TfrmUserRegister::signUp() {
    // All six values go through TrimControls first, so the emptiness checks and the request see
    // the same text.
    const QString username = TrimControls(edt_username->text());
    const QString userpass = TrimControls(edt_userpass->text());
    const QString qq = TrimControls(edt_qq->text());
    const QString shopkeeper = TrimControls(edt_shopkeeperusername->text());
    const QString xiaohao = TrimControls(edt_taobaoxiaohao->text());
    const QString inviter = TrimControls(edt_inviteuserid->text());
    // Fields are checked in table order. The first empty one shows its hint and stops, so each
    // click gives at most one hint. The inviter id is not in the table and may be sent empty.
    const std::pair<const QString*, const char*> checks[] = {
        {&username, "请输入登录用户名！"},
        {&userpass, "请输入登录密码！"},
        {&qq, "请输入联系QQ！"},
        {&shopkeeper, "请输入淘宝掌柜名，注意：掌柜名后期可以修改！"},
        {&xiaohao, "请输入淘宝小号，注意：淘宝小号后期可以修改！"},
    };
    for (const auto& [value, message] : checks) {
        if (value->isEmpty()) {
            ShowHint(m_services.prompter, this, QString::fromUtf8(message));
            return;
        }
    }
    // The request carries name, password, QQ, shop-keeper, buyer account and inviter, in that
    // order. The third element is the registration-failed text handed to the queue with the
    // request.
    m_requests->send({cmRegister,
                      {username, userpass, qq, shopkeeper, xiaohao, inviter},
                      QStringLiteral("账户注册失败，请稍后再试！"),
                      [this, username, userpass](const RemoteReply& reply) {
                          if (reply.code == 1) {
                              ShowHint(m_services.prompter, this, QStringLiteral("恭喜，账户注册成功！"));
                              // Emitted after the success hint and before accept, so the receiver
                              // gets the credentials while the dialog is still open.
                              emit registered(username, userpass);
                              accept();
                          } else if (reply.code == 0) {
                              ShowRefusal(m_services.prompter, this, QStringLiteral("账户注册失败，原因"),
                                          RequireReturnMsg(reply.msg), MessageIcon::Information);
                          }
                      }});
}
