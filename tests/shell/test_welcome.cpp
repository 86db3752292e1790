// The welcome dashboard: the labels on showing, the figures of cmGetBasicInfo, the failures that
// leave them in place, and the entry points.
#include "model/uVarConst.h"
#include "screens/account/ufrmInviteInfo.h"
#include "screens/account/ufrmRechargeRequest.h"
#include "screens/account/ufrmWelcome.h"
#include "tests/shell/ShellFixtures.h"
#include "widgets/ClickLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace shell_fixtures;

namespace {
// Builds one msgbody object. The six counts run from base to base+5 in label order, and the
// balance is passed on its own. For example, figures(10, 1234.5) yields counts 10 to 15, which the
// first case expects to read from "正在操作中的任务数：10" to "总操作次数：15".
nlohmann::json figures(int base, double balance) {
    return {{"currentopttaskcount", base},       {"waitforhandletaskcount", base + 1},
            {"waitforpaytaskcount", base + 2},   {"waitforfahuotaskcount", base + 3},
            {"waitforreplytaskcount", base + 4}, {"totaloptcount", base + 5},
            {"accountbalance", balance}};
}

// Gives the six count labels' texts in the same order as the keys in figures, so a whole
// dashboard's counts compare as one list. The balance label is left out and checked on its own.
QStringList countTexts(const TfrmWelcome& w) {
    return {w.lbl_currentopttaskcount->text(),   w.lbl_waitforhandletaskcount->text(),
            w.lbl_waitforpaytaskcount->text(),   w.lbl_waitforfahuotaskcount->text(),
            w.lbl_waitforreplytaskcount->text(), w.lbl_totaloptcount->text()};
}
} // namespace

class TestWelcome : public QObject {
    Q_OBJECT

    // The signed-in profile every case starts from.
    static void signIn(TestServices& t) {
        TUserInfo& user = t.session.currentUser;
        user.Fusername = QStringLiteral("alice");
        // 500 fen is what the dashboard shows before any reload, as "  5.00 元". The balance text
        // is right-aligned to six characters: 5.00 gets two spaces, 20.00 one and 1234.50 none.
        user.Faccountbalance = Money::fromFen(500);
        user.Flastuptime = QDateTime(QDate(2016, 5, 1), QTime(8, 30, 0));
    }

private slots:
    void showingFillsFromTheProfileThenLoads() {
        ScriptedServer server;
        TestServices t(server.settings());
        signIn(t);
        TfrmWelcome welcome(t.services);
        QCOMPARE(welcome.lbl_waitforpaytaskcount->text(), QStringLiteral("待付款任务：0"));
        QCOMPARE(welcome.lbl_accountbalance->text(), QStringLiteral("当前可用账户余额：0"));
        // The reply is queued before showing, so the delayed request finds it waiting.
        server.enqueueJson({{"returncode", 1}, {"msgbody", {figures(1, 7), figures(10, 1234.5)}}});
        welcome.show();
        QCOMPARE(welcome.lbl_UserName->text(), QStringLiteral("您好，alice 欢迎回来!"));
        QCOMPARE(welcome.lbl_accountbalance->text(), QStringLiteral("当前可用账户余额：  5.00 元"));
        QCOMPARE(welcome.lbl_lastuptime->text(), QStringLiteral("上一次登录时间：2016-05-01 08:30:00"));
        // Right after show the profile labels are filled, but no request has gone out yet.
        // QTRY_COMPARE then polls until exactly one request has been sent.
        QCOMPARE(server.requestCount(), std::size_t(0)); // 100 ms later
        QTRY_COMPARE(server.requestCount(), std::size_t(1));
        QVERIFY(SettleRequests());
        const RecordedRequest sent = server.lastRequest();
        QCOMPARE(sent.headValue(QStringLiteral("head_command")), QStringLiteral("15"));
        QCOMPARE(sent.data, QStringList{QStringLiteral("clientversion=1.0.0.0")});
        // The last object's figures remain.
        QCOMPARE(countTexts(welcome), QStringList({"正在操作中的任务数：10", "待接手任务：11", "待付款任务：12",
                                                   "待发货任务：13", "待评价任务：14", "总操作次数：15"}));
        QCOMPARE(welcome.lbl_accountbalance->text(), QStringLiteral("当前可用账户余额：1234.50 元"));
        // 1234.5 yuan is stored as 123450 fen, so a successful load also updates the session's
        // balance, not just the label.
        QCOMPARE(t.session.currentUser.Faccountbalance.fen(), Q_INT64_C(123450));
        QVERIFY(t.prompter.entries.empty());
    }

    void figuresStayWhenTheReloadFails_data() {
        QTest::addColumn<QString>("outcome");
        // An empty message means no prompt is expected. Otherwise the text must begin with this
        // prefix and be the only prompt shown.
        QTest::addColumn<QString>("message"); // prefix; empty: nothing shown
        QTest::newRow("refused") << "refused"
                                 << "";
        QTest::newRow("empty list") << "empty"
                                    << "";
        QTest::newRow("unreachable") << "unreachable"
                                     << "获取用户基本任务信息失败，请稍后再试！";
        QTest::newRow("unreadable") << "unreadable"
                                    << "处理服务器返回的数据时出错";
    }
    void figuresStayWhenTheReloadFails() {
        QFETCH(QString, outcome);
        QFETCH(QString, message);
        ScriptedServer server;
        TestServices t(server.settings());
        signIn(t);
        TfrmWelcome welcome(t.services);
        // The first load with figures(3, 20) sets the baseline that every failing reload below
        // must leave untouched.
        server.enqueueJson({{"returncode", 1}, {"msgbody", {figures(3, 20)}}});
        welcome.GetBasicInfo();
        QVERIFY(SettleRequests());
        const QStringList before = countTexts(welcome);
        QCOMPARE(before.first(), QStringLiteral("正在操作中的任务数：3"));
        QCOMPARE(welcome.lbl_accountbalance->text(), QStringLiteral("当前可用账户余额： 20.00 元"));

        if (outcome == "refused") server.enqueueJson({{"returncode", 0}, {"returnmsg", "no"}});
        if (outcome == "empty") server.enqueueJson({{"returncode", 1}, {"msgbody", nlohmann::json::array()}});
        if (outcome == "unreadable") {
            nlohmann::json broken = figures(9, 1);
            // Dropping one key makes the reply unreadable. This shows the processing-error prompt
            // instead of a partial update.
            broken.erase("accountbalance");
            server.enqueueJson({{"returncode", 1}, {"msgbody", {broken}}});
        }
        // The channel is swapped only after the first load, so just the refresh fails to reach the
        // server.
        if (outcome == "unreachable") t.services.channel = UnreachableChannel();
        welcome.btn_refresh->click();
        QVERIFY(SettleRequests());

        if (message.isEmpty()) {
            QVERIFY(t.prompter.entries.empty());
        } else {
            QCOMPARE(int(t.prompter.entries.size()), 1);
            QVERIFY2(t.prompter.lastText().startsWith(message), qPrintable(t.prompter.lastText()));
            QCOMPARE(t.prompter.last()->caption, QStringLiteral("错误"));
            QCOMPARE(t.prompter.last()->icon, MessageIcon::Error);
        }
        QCOMPARE(countTexts(welcome), before);
        QCOMPARE(welcome.lbl_accountbalance->text(), QStringLiteral("当前可用账户余额： 20.00 元"));
        // 20 yuan is 2000 fen. A failed reload leaves the session balance as the first load set
        // it.
        QCOMPARE(t.session.currentUser.Faccountbalance.fen(), Q_INT64_C(2000));
    }

    // No scripted server is needed, because the three buttons only hand addresses to the link
    // handler. Its record keeps the order of the clicks.
    void linksOpenThroughTheLinkHandler() {
        TestServices t;
        signIn(t);
        TfrmWelcome welcome(t.services);
        welcome.btn_ConnectQQ->click();
        welcome.btn_publisher->click();
        welcome.btn_Handler->click();
        QCOMPARE(t.links.opened,
                 QStringList({QStringLiteral("tencent://message/?uin=%1&Site=%1&Menu=yes").arg(SupportQQ),
                              SiteAddress() + QStringLiteral("?post=5"), SiteAddress() + QStringLiteral("?post=6")}));
    }

    void entryPointsOpenTheirDialogsModally() {
        ScriptedServer server;
        TestServices t(server.settings());
        signIn(t);
        TfrmWelcome welcome(t.services);
        // OnNextModal is set up before the click, because the dialog is opened modally from inside
        // it. The check then dereferences what OnNextModal returned, expecting it true once the
        // click has opened that dialog.
        const auto recharge = OnNextModal<TfrmRechargeRequest>({});
        welcome.btn_ShowRechargeForm->click();
        QVERIFY(*recharge);
        const auto invite = OnNextModal<TfrmInviteInfo>({});
        // The invite entry is a label, not a button, so it is reached by a mouse click rather than
        // click().
        QTest::mouseClick(welcome.lbl_inviteURL, Qt::LeftButton);
        QVERIFY(*invite);
    }
};

QTEST_MAIN(TestWelcome)
#include "test_welcome.moc"
