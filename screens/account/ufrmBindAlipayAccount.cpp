/*
 * Implements the Alipay binding dialog. Each time the dialog is shown, the profile's account and
 * holder name are loaded into two boxes. The bind button confirms, checks the boxes and sends
 * cmBindAlipay through the dialog's own RequestQueue. The session profile changes only inside the
 * reply callback, and only when the server answers code 1, so a refused or failed bind keeps the
 * old values. The dialog never closes itself.
 */
#include "screens/account/ufrmBindAlipayAccount.h"

#include "model/uAccountInput.h"
#include "model/uCommonVarConst.h"
#include "widgets/RequestQueue.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Equal without regard to the case of the ASCII letters A to Z; every other character must match.
bool SameTextAsciiCase(const QString& a, const QString& b) {
    // Strings of different lengths can never match, so the loop below can index both strings at
    // the same position.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        // Adding 32 maps 'A'..'Z' onto 'a'..'z'. Lowercase letters, digits and non-ASCII
        // characters pass unchanged, so "Zhang" equals "zHANG" but "É" and "é" differ.
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}
} // namespace

TfrmBindAlipayAccount::TfrmBindAlipayAccount(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_requests(new RequestQueue(services, this)) {
    setObjectName(QStringLiteral("frmBindAlipayAccount"));
    setWindowTitle(QStringLiteral("绑定支付宝账户"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(360, 226);

    auto* group = new QGroupBox(QStringLiteral("支付宝信息："), this);
    group->setObjectName(QStringLiteral("grp_Alipay"));
    auto* form = new QFormLayout(group);
    // The fixed dialog is taller than two rows: the group takes the height, the rows spread in it.
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setVerticalSpacing(18);
    edt_alipayaccount = new QLineEdit(group);
    edt_alipayaccount->setObjectName(QStringLiteral("edt_alipayaccount"));
    edt_alipayusername = new QLineEdit(group);
    edt_alipayusername->setObjectName(QStringLiteral("edt_alipayusername"));
    form->addRow(QStringLiteral("支付宝账户："), edt_alipayaccount);
    form->addRow(QStringLiteral("支付宝姓名："), edt_alipayusername);

    btn_BindAlipay = new QPushButton(QStringLiteral("绑定"), this);
    btn_BindAlipay->setObjectName(QStringLiteral("btn_BindAlipay"));
    btn_BindAlipay->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_BindAlipay);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(bottom);

    setTabOrder(edt_alipayaccount, edt_alipayusername);
    setTabOrder(edt_alipayusername, btn_BindAlipay);
    connect(btn_BindAlipay, &QPushButton::clicked, this, &TfrmBindAlipayAccount::btn_BindAlipayClick);
}

void TfrmBindAlipayAccount::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Refilling only on non-spontaneous shows, which show() and exec() send, keeps
    // unsent edits when the window is merely restored.
    if (!event->spontaneous()) FormShow();
}

void TfrmBindAlipayAccount::FormShow() {
    const TUserInfo& user = m_services.session.currentUser;
    edt_alipayaccount->setText(user.Falipayaccount);
    edt_alipayusername->setText(user.Falipayusername);
    edt_alipayaccount->setFocus();
}

void TfrmBindAlipayAccount::btn_BindAlipayClick() {
    RunGuarded(m_services, this, [this] {
        Prompter& prompter = m_services.prompter;
        // Confirmation comes before validation, so an empty box is reported only after the user
        // has agreed.
        if (!AskConfirm(prompter, this, QStringLiteral("确定要绑定支付宝账户信息吗？"))) return;
        const QString account = TrimControls(edt_alipayaccount->text());
        const QString name = TrimControls(edt_alipayusername->text());
        // Each check returns right after its hint, so a click shows at most one hint and sends
        // nothing.
        if (account.isEmpty()) return ShowHint(prompter, this, QStringLiteral("请输入欲绑定的支付宝账户！"));
        if (name.isEmpty()) return ShowHint(prompter, this, QStringLiteral("请输入欲绑定的支付宝账户姓名！"));
        const TUserInfo& user = m_services.session.currentUser;
        // Nothing is sent when both values equal the profile's values, ignoring ASCII case.
        if (SameTextAsciiCase(account, user.Falipayaccount) && SameTextAsciiCase(name, user.Falipayusername))
            return ShowHint(prompter, this, QStringLiteral("支付宝绑定信息未改变！"));

        // account and name are captured by value as the trimmed strings checked above. The profile
        // therefore receives exactly what was sent, even if the boxes are edited before the reply
        // arrives.
        m_requests->send({cmBindAlipay,
                          {account, name},
                          QStringLiteral("支付宝信息绑定失败，请稍后再试！"),
                          [this, account, name](const RemoteReply& reply) {
                              // Code 1 updates the in-memory session profile, so the next FormShow
                              // shows the new binding and the next unchanged bind is caught above.
                              // Code 0 shows the server's message. Any other code shows nothing
                              // here.
                              if (reply.code == 1) {
                                  TUserInfo& current = m_services.session.currentUser;
                                  current.Falipayusername = name;
                                  current.Falipayaccount = account;
                                  ShowHint(m_services.prompter, this, QStringLiteral("恭喜，支付宝信息绑定成功！"));
                              } else if (reply.code == 0) {
                                  ShowRefusal(m_services.prompter, this, QStringLiteral("支付宝信息绑定失败"),
                                              RequireReturnMsg(reply.msg), MessageIcon::Information);
                              }
                          }});
    });
}
