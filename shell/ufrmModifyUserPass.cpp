/*
 * A fixed-size modal dialog for changing the login password. The three trimmed fields are checked
 * against each other and against the password in the current-user record. Only then is the new
 * password sent to the server through a request queue the dialog owns. Only a reply code of 1
 * replaces the password kept in the session, so later changes are checked against it.
 */
#include "shell/ufrmModifyUserPass.h"

#include "model/uAccountInput.h"
#include "model/uCommonVarConst.h"
#include "widgets/DialogLayout.h"
#include "widgets/RequestQueue.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Lengths must match. Only A to Z are folded to lower case, and every other character, including
// non-ASCII letters, must match exactly. For example, "Abc1" and "aBC1" are equal, but "É" and "é"
// are not.
bool SameTextAsciiCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    const auto fold = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
    };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

TfrmModifyUserPass::TfrmModifyUserPass(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_requests(new RequestQueue(services, this)) {
    setObjectName(QStringLiteral("frmModifyUserPass"));
    setWindowTitle(QStringLiteral("修改登录密码"));
    // A fixed-size dialog with a title, system menu and close button, but no minimise or maximise
    // button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    grp_Pass = new QGroupBox(QStringLiteral("修改登录密码："), this);
    grp_Pass->setObjectName(QStringLiteral("grp_Pass"));
    auto* form = new QGridLayout(grp_Pass);
    form->setContentsMargins(19, 17, 10, 10);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(18);
    // Rows 0 to 2 use a 150 x 28 caption and a 260 x 28 box. Column 2 takes the spare width and
    // row 3 the spare height, keeping the rows at the top left.
    const QSize caption(150, 28);
    const QSize box(260, 28);
    edt_olduserpass = AddCaptionedRow(
        *form, 0, {QStringLiteral("Label1"), QStringLiteral("原有密码："), QStringLiteral("edt_olduserpass")}, Label1,
        caption, box);
    edt_newuserpass = AddCaptionedRow(
        *form, 1, {QStringLiteral("Label2"), QStringLiteral("你想要的新密码："), QStringLiteral("edt_newuserpass")},
        Label2, caption, box);
    edt_confirmnewuserpass = AddCaptionedRow(
        *form, 2,
        {QStringLiteral("Label3"), QStringLiteral("请再次输入新密码："), QStringLiteral("edt_confirmnewuserpass")},
        Label3, caption, box);
    for (QLineEdit* edit : {edt_olduserpass, edt_newuserpass, edt_confirmnewuserpass})
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: #A6CAF0; }"));
    form->setColumnStretch(2, 1);
    form->setRowStretch(3, 1);

    btn_ModifyPass = new QPushButton(QStringLiteral("修改密码"), this);
    btn_ModifyPass->setObjectName(QStringLiteral("btn_ModifyPass"));
    SetLeastSize(*btn_ModifyPass, QSize(110, 34));
    // As the default button it is pressed by Enter in any of the three fields.
    btn_ModifyPass->setDefault(true);
    connect(btn_ModifyPass, &QPushButton::clicked, this, &TfrmModifyUserPass::btn_ModifyPassClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 11);
    layout->setSpacing(12);
    layout->addWidget(grp_Pass, 1);
    layout->addWidget(btn_ModifyPass, 0, Qt::AlignRight);
    FixDialogSize(*this, QSize(496, 249));

    setTabOrder(edt_olduserpass, edt_newuserpass);
    setTabOrder(edt_newuserpass, edt_confirmnewuserpass);
    setTabOrder(edt_confirmnewuserpass, btn_ModifyPass);
}

void TfrmModifyUserPass::btn_ModifyPassClick() {
    RunGuarded(m_services, this, [this] { modifyPass(); });
}

void TfrmModifyUserPass::modifyPass() {
    // Any of the three fields empty after trimming gets the same hint, which asks for the old
    // password even when only a new one is missing.
    const QString oldPass = TrimControls(edt_olduserpass->text());
    const QString newPass = TrimControls(edt_newuserpass->text());
    const QString confirm = TrimControls(edt_confirmnewuserpass->text());
    if (oldPass.isEmpty() || newPass.isEmpty() || confirm.isEmpty()) {
        ShowHint(m_services.prompter, this, QStringLiteral("请输入原登录密码！"));
        return;
    }
    // Checks run in order: confirmation against the new password, then the old password against
    // the session's. Both ignore ASCII case, so "Secret" and "secret" count as the same.
    if (!SameTextAsciiCase(confirm, newPass)) {
        ShowHint(m_services.prompter, this, QStringLiteral("两次输入的新密码不同，请重新输入！"));
        return;
    }
    if (!SameTextAsciiCase(oldPass, m_services.session.currentUser.Fuserpass)) {
        ShowHint(m_services.prompter, this, QStringLiteral("你输入原登录密码不正确，请重新输入！"));
        return;
    }
    // The new password is captured by value for the reply. Code 1 stores it in the session and
    // reports success. Code 0 shows the server's message as a refusal, and other codes are not
    // handled in this callback.
    m_requests->send({cmModifyPassword,
                      {newPass},
                      QStringLiteral("修改登陆密码失败，请稍后再试！"),
                      [this, newPass](const RemoteReply& reply) {
                          if (reply.code == 1) {
                              m_services.session.currentUser.Fuserpass = newPass;
                              ShowHint(m_services.prompter, this, QStringLiteral("恭喜，修改登陆密码成功！"));
                          } else if (reply.code == 0) {
                              ShowRefusal(m_services.prompter, this, QStringLiteral("修改登陆密码失败"),
                                          RequireReturnMsg(reply.msg), MessageIcon::Information);
                          }
                      }});
}
