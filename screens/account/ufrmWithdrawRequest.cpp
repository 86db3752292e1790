/*
 * Builds a fixed-size dialog that shows the profile's commission balance and bound Alipay account,
 * and lets the user request a payout from that balance. The constructor lays out the read-only
 * balance, the two account boxes with the bind button, and the amount row. It then wires both
 * buttons and calls FormCreate to fill the boxes from the session's current user. Applying checks
 * the profile, not the boxes, for a bound account and a positive balance, then parses the amount
 * and sends cmWithdrawRequest through the dialog's own RequestQueue. On returncode 1 the reply
 * handler lowers the session's balance and redraws its box.
 */
#include "screens/account/ufrmWithdrawRequest.h"

#include "model/uAccountInput.h"
#include "model/uCommonVarConst.h"
#include "screens/account/ufrmBindAlipayAccount.h"
#include "widgets/RequestQueue.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmWithdrawRequest::TfrmWithdrawRequest(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_requests(new RequestQueue(services, this)) {
    setObjectName(QStringLiteral("frmWithdrawRequest"));
    setWindowTitle(QStringLiteral("提交提现申请"));
    // These flags together with setFixedSize below keep the window at one size; the dialog has a
    // title and close button but no resizing.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(420, 232);

    auto* group = new QGroupBox(QStringLiteral("账户财务信息："), this);
    group->setObjectName(QStringLiteral("grp_Finance"));
    // Each line edit is parented to the group box, so the grid built inside the group can place
    // it.
    auto edit = [group](const char* name) {
        auto* box = new QLineEdit(group);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    edt_inviteaccountbalance = edit("edt_inviteaccountbalance");
    // Read-only and disabled: the balance only changes through FormCreate or a successful
    // request's reply handler, never by typing.
    edt_inviteaccountbalance->setReadOnly(true);
    edt_inviteaccountbalance->setEnabled(false);
    edt_inviteaccountbalance->setAlignment(Qt::AlignCenter);
    edt_alipayaccount = edit("edt_alipayaccount");
    edt_alipayusername = edit("edt_alipayusername");
    btn_BindAlipay = new QPushButton(QStringLiteral("绑定支付宝"), group);
    btn_BindAlipay->setObjectName(QStringLiteral("btn_BindAlipay"));
    // Each box is named by its own label (its buddy), not by the group's title.
    const auto label = [](const QString& text, QLineEdit* box) {
        // The caption takes the box's parent, so group rows get labels owned by the group and the
        // amount row's label is owned by the dialog.
        auto* caption = new QLabel(text, box->parentWidget());
        caption->setBuddy(box);
        return caption;
    };
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(12); // the fixed dialog's height goes to the group's rows
    grid->addWidget(label(QStringLiteral("推广提成余额："), edt_inviteaccountbalance), 0, 0);
    grid->addWidget(edt_inviteaccountbalance, 0, 1);
    grid->addWidget(label(QStringLiteral("支付宝账户："), edt_alipayaccount), 1, 0);
    grid->addWidget(edt_alipayaccount, 1, 1);
    grid->addWidget(label(QStringLiteral("支付宝姓名："), edt_alipayusername), 2, 0);
    grid->addWidget(edt_alipayusername, 2, 1);
    // The bind button sits in column 2 and spans two rows, beside both the account box and the
    // name box.
    grid->addWidget(btn_BindAlipay, 1, 2, 2, 1);

    edt_TixianAmount = new QLineEdit(this);
    edt_TixianAmount->setObjectName(QStringLiteral("edt_TixianAmount"));
    edt_TixianAmount->setAlignment(Qt::AlignCenter);
    btn_Apply = new QPushButton(QStringLiteral("提交申请"), this);
    btn_Apply->setObjectName(QStringLiteral("btn_Apply"));
    btn_Apply->setDefault(true);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(label(QStringLiteral("输入提现金额："), edt_TixianAmount));
    // Stretch 1 gives the amount box the row's spare width, while the label and the button keep
    // their natural size.
    amountRow->addWidget(edt_TixianAmount, 1);
    amountRow->addWidget(btn_Apply);

    auto* layout = new QVBoxLayout(this);
    // Stretch 1 lets the group take whatever height the fixed-size dialog leaves after the amount
    // row and the two spacings.
    layout->addWidget(group, 1);
    layout->addSpacing(6);
    layout->addLayout(amountRow);
    layout->addSpacing(6);

    // The disabled balance box takes no focus and stays out of the chain, so tab runs account,
    // name, bind, amount, apply.
    setTabOrder(edt_alipayaccount, edt_alipayusername);
    setTabOrder(edt_alipayusername, btn_BindAlipay);
    setTabOrder(btn_BindAlipay, edt_TixianAmount);
    setTabOrder(edt_TixianAmount, btn_Apply);
    // Focus starts on the amount, the only box a request needs when an account is already bound.
    edt_TixianAmount->setFocus();

    connect(btn_BindAlipay, &QPushButton::clicked, this, &TfrmWithdrawRequest::btn_BindAlipayClick);
    connect(btn_Apply, &QPushButton::clicked, this, &TfrmWithdrawRequest::btn_ApplyClick);
    // Runs last, once every box it writes has been created.
    FormCreate();
}

void TfrmWithdrawRequest::FormCreate() {
    // Read once; later profile changes are not shown until the dialog is built again, except the
    // balance after a successful request.
    const TUserInfo& user = m_services.session.currentUser;
    edt_inviteaccountbalance->setText(user.Finviteaccountbalance.generalText());
    edt_alipayusername->setText(user.Falipayusername);
    edt_alipayaccount->setText(user.Falipayaccount);
}

void TfrmWithdrawRequest::btn_BindAlipayClick() {
    // Modal: exec blocks until the binding dialog closes, and the stack dialog is destroyed on
    // return.
    TfrmBindAlipayAccount dialog(m_services, this);
    dialog.exec();
}

void TfrmWithdrawRequest::btn_ApplyClick() {
    RunGuarded(m_services, this, [this] {
        Prompter& prompter = m_services.prompter;
        // The profile, not the boxes: a binding made from here does not refill them.
        if (m_services.session.currentUser.Falipayaccount.isEmpty()) {
            if (AskConfirm(prompter, this, QStringLiteral("尚未绑定支付宝账户，无法提现！ 是否立即进行绑定？")))
                btn_BindAlipayClick();
            return;
        }
        // A balance not above a default-constructed Money stops here, before the amount box is
        // even read.
        if (m_services.session.currentUser.Finviteaccountbalance <= Money())
            return ShowHint(prompter, this, QStringLiteral("你的可提现推广提成为0，无法提现！"));
        // The amount in whole fen, as it is sent: the balance test and the local balance use it, so
        // they agree with what the server books.
        const std::optional<Money> amount = TextToMoney(edt_TixianAmount->text());
        // TextToMoney gives nothing for text it cannot read, and the request is not sent.
        if (!amount) return ShowHint(prompter, this, QStringLiteral("你输入的提现金额有误，无法提现！"));
        // An amount equal to the balance passes: with a balance of 50.00, an amount of 50.00 is
        // sent and 50.01 is refused.
        if (*amount > m_services.session.currentUser.Finviteaccountbalance)
            return ShowHint(prompter, this, QStringLiteral("你的可提现推广提成不足，无法提现！"));

        // The command carries only the amount. The amount is captured by value, so the handler
        // subtracts what was sent even if the box changes while the reply is pending.
        m_requests->send({cmWithdrawRequest,
                          {*amount},
                          QStringLiteral("提现申请提交失败，请稍后再试！"),
                          [this, amount = *amount](const RemoteReply& reply) {
                              // On returncode 1 the local balance drops by the captured amount
                              // without refetching the profile; for example, 80.00 minus 30.00
                              // shows 50.00.
                              if (reply.code == 1) {
                                  TUserInfo& user = m_services.session.currentUser;
                                  user.Finviteaccountbalance -= amount;
                                  edt_inviteaccountbalance->setText(user.Finviteaccountbalance.generalText());
                                  ShowHint(m_services.prompter, this,
                                           QStringLiteral("恭喜，提现申请提交成功，请等待管理员审核！"));
                              } else if (reply.code == 0) {
                                  // Returncode 0 shows the server's message; any other returncode
                                  // shows nothing.
                                  ShowRefusal(m_services.prompter, this, QStringLiteral("提现申请提交失败"),
                                              RequireReturnMsg(reply.msg), MessageIcon::Information);
                              }
                          }});
    });
}
