// The invitation link and the downline list.
#include "model/uVarConst.h"
#include "screens/account/ufrmInviteInfo.h"
#include "screens/account/ufrmSubUserList.h"
#include "tests/screens/account/AccountFixture.h"
#include "tests/support/WidgetProbe.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The fixture's signed-in user has id 7, and each test gets a fresh scripted server.
class TestDownline : public QObject {
    Q_OBJECT
private slots:
    void invitationLinkCarriesTheUserId() {
        AccountFixture f;
        TfrmInviteInfo dialog(f.t.services);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("我的推广信息"));
        // The link is the site address followed directly by ?uid= and the id 7. The next check
        // rules out a slash before the query.
        QCOMPARE(dialog.edt_inviteURL->text(), SiteAddress() + QStringLiteral("?uid=7"));
        QVERIFY(!dialog.edt_inviteURL->text().contains(QStringLiteral("/?uid")));
        QVERIFY(!dialog.edt_inviteURL->isReadOnly());
    }

    void listsTheDownline() {
        AccountFixture f;
        TfrmSubUserList screen(f.t.services);
        // 21 records in total with two on this page. The total page box is expected to read 2.
        f.server.enqueueJson(ListReply(21, {{{"username", "bob"}, {"registertime", "2016-03-05 08:04:09"}},
                                            {{"username", "carol"}, {"registertime", "2016-04-01 10:00:00"}}}));
        screen.show();
        // Showing the screen sends the fetch. SettleRequests then lets the reply be applied before
        // the list is read.
        QTRY_COMPARE(f.server.requestCount(), std::size_t(1));
        QVERIFY(SettleRequests());
        QCOMPARE(f.lastCommand(), QStringLiteral("8"));
        // Command 8 asks for page 1 of the fixture user's downline.
        QCOMPARE(f.lastData(), QStringList({"pageindex=1", "userid=7"}));
        const QAbstractItemView* list = FindList(&screen, "lv_user");
        QCOMPARE(RowCount(list), 2);
        // The records carry no id, and the first cell is expected empty.
        QCOMPARE(RowTexts(list, 0), QStringList({"", "bob", "2016-03-05 08:04:09"}));
        QCOMPARE(CellText(list, 1, 0), QString());
        QCOMPARE(HeaderTexts(list), QStringList({"ID", "用户名", "注册时间"}));
        QCOMPARE(Child<QLineEdit>(&screen, "edt_totalpage")->text(), QStringLiteral("2"));
    }

    // A refusal (returncode 0) shows the screen's own error text instead of the server's
    // returnmsg, and leaves the list empty.
    void refusalShowsItsOwnTextWithoutReturnMsg() {
        AccountFixture f;
        TfrmSubUserList screen(f.t.services);
        f.server.enqueueJson({{"returncode", 0}, {"returnmsg", "没有权限"}});
        screen.GetSubUserList();
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{"获取下线用户列表失败！"});
        QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("错误"));
        QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Error);
        QCOMPARE(RowCount(FindList(&screen, "lv_user")), 0);

        f.t.prompter.clear();
        // An empty list reply then shows no box, a total of 0, zero pages, and a current page that
        // stays at 1.
        f.server.enqueueJson(ListReply(0, nlohmann::json::array()));
        screen.GetSubUserList();
        QVERIFY(SettleRequests());
        QVERIFY(f.t.prompter.entries.empty());
        QCOMPARE(Child<QLabel>(&screen, "lbl_totalnum")->text(), QStringLiteral("总:0条"));
        QCOMPARE(Child<QLineEdit>(&screen, "edt_totalpage")->text(), QStringLiteral("0"));
        QCOMPARE(Child<QLineEdit>(&screen, "edt_currentpage")->text(), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestDownline)
#include "test_downline.moc"
