// The user centre: the boxes filled from the profile, the checks, the save and the profile update.
#include "screens/account/ufrmUserCenter.h"
#include "tests/screens/account/AccountFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Fills the four profile fields that the user centre shows and sends, so each test can check them
// against known values. The register time uses single-digit month, day, hour, minute and second so
// the label's zero padding can be checked.
void profile(TUserInfo& user) {
    user.Fqq = QStringLiteral("10001");
    user.Fshopkeeperusername = QStringLiteral("掌柜");
    user.Ftaobaoxiaohao = QStringLiteral("小号");
    user.Fregistertime = QDateTime(QDate(2016, 3, 5), QTime(8, 4, 9));
}
} // namespace

class TestUserCenter : public QObject {
    Q_OBJECT
private slots:
    // The username box is filled from the fixture's own user, not from profile(), and is
    // read-only. The register-time label puts a fixed prefix before the time in yyyy-MM-dd
    // hh:mm:ss form.
    void showsTheProfile() {
        AccountFixture f;
        profile(f.user());
        TfrmUserCenter dialog(f.t.services);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("个人中心"));
        QCOMPARE(dialog.size(), QSize(522, 346));
        QCOMPARE(dialog.edt_username->text(), QStringLiteral("alice"));
        QVERIFY(dialog.edt_username->isReadOnly());
        QCOMPARE(dialog.edt_qq->text(), QStringLiteral("10001"));
        QCOMPARE(dialog.edt_shopkeeperusername->text(), QStringLiteral("掌柜"));
        QCOMPARE(dialog.edt_taobaoxiaohao->text(), QStringLiteral("小号"));
        QCOMPARE(dialog.lbl_registerTime->text(), QStringLiteral("注册时间：2016-03-05 08:04:09"));
    }

    // The checks run in the order QQ, shop name, buyer account, and only the first failure is
    // shown. In "all empty", every field is blank but only the QQ message appears. Text made only
    // of spaces, tabs or a newline counts as empty.
    void checksInOrder_data() {
        QTest::addColumn<QString>("qq");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("xiaohao");
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "请输入联系QQ！";
        QTest::newRow("qq blanks") << "  \t"
                                   << "s"
                                   << "x"
                                   << "请输入联系QQ！";
        QTest::newRow("shop empty") << "1"
                                    << " "
                                    << ""
                                    << "请输入淘宝掌柜名！";
        QTest::newRow("buyer empty") << "1"
                                     << "s"
                                     << "\n"
                                     << "请输入淘宝小号！";
    }
    // No reply is queued here, so a request count of zero shows that a failed check stops the save
    // before anything is sent. Each failure is a single Information prompt.
    void checksInOrder() {
        QFETCH(QString, qq);
        QFETCH(QString, shop);
        QFETCH(QString, xiaohao);
        QFETCH(QString, message);
        AccountFixture f;
        TfrmUserCenter dialog(f.t.services);
        dialog.edt_qq->setText(qq);
        dialog.edt_shopkeeperusername->setText(shop);
        dialog.edt_taobaoxiaohao->setText(xiaohao);
        dialog.btn_SaveUserInfo->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{message});
        QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Information);
        QCOMPARE(f.server.requestCount(), std::size_t(0));
    }

    // The QQ box is typed with spaces around it and is sent trimmed. The username and the
    // unchanged buyer account are sent from the profile along with the edited fields. A return
    // code of 1 writes the new values into the shared user record, accepts the dialog and hides
    // it.
    void saveSendsTrimmedValuesAndUpdatesTheProfile() {
        AccountFixture f;
        profile(f.user());
        TfrmUserCenter dialog(f.t.services);
        dialog.show();
        dialog.edt_qq->setText(QStringLiteral("  20002 "));
        dialog.edt_shopkeeperusername->setText(QStringLiteral("新掌柜"));
        f.server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        dialog.btn_SaveUserInfo->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.lastCommand(), QStringLiteral("14"));
        QCOMPARE(f.lastData(),
                 QStringList({"username=alice", "qq=20002", "shopkeeperusername=新掌柜", "taobaoxiaohao=小号"}));
        QCOMPARE(f.shown(), QStringList{"恭喜，修改用户资料成功！"});
        QCOMPARE(f.user().Fqq, QStringLiteral("20002"));
        QCOMPARE(f.user().Fshopkeeperusername, QStringLiteral("新掌柜"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());

        // A fresh dialog reads the edited value back from the shared user record, so the save
        // lasts beyond the first dialog.
        TfrmUserCenter again(f.t.services);
        again.show();
        QCOMPARE(again.edt_qq->text(), QStringLiteral("20002"));
    }

    // Three presses reach the server and give three outcomes. Return code 0 shows the failure text
    // joined directly to the server's returnmsg. Return code 2 shows no prompt at all. An HTTP 500
    // gives an Error prompt with a different caption. None of the three touches the profile, and
    // the dialog stays open throughout.
    void refusalOtherCodeAndFailureLeaveTheProfile() {
        AccountFixture f;
        profile(f.user());
        TfrmUserCenter dialog(f.t.services);
        dialog.show();
        dialog.edt_qq->setText(QStringLiteral("30003"));

        f.server.enqueueJson({{"returncode", 0}, {"returnmsg", "QQ号码已被使用"}});
        dialog.btn_SaveUserInfo->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{"修改用户资料失败QQ号码已被使用"});
        QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("提示"));

        // The prompter is cleared so the emptiness check after the code-2 press sees only prompts
        // from that press.
        f.t.prompter.clear();
        f.server.enqueueJson({{"returncode", 2}, {"returnmsg", "?"}});
        dialog.btn_SaveUserInfo->click();
        QVERIFY(SettleRequests());
        QVERIFY(f.t.prompter.entries.empty());

        f.server.enqueue(ScriptedReply::status_(500, "Internal Server Error"));
        dialog.btn_SaveUserInfo->click();
        QVERIFY(SettleRequests());
        QVERIFY(f.t.prompter.lastText().startsWith(QStringLiteral("修改用户资料失败，请稍后再试！")));
        QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("错误"));
        QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Error);

        QCOMPARE(f.server.requestCount(), std::size_t(3));
        QCOMPARE(f.user().Fqq, QStringLiteral("10001"));
        QVERIFY(dialog.isVisible());

        // Closing without saving drops the edits.
        dialog.btn_Close->click();
        // Closing hides the dialog without copying the edited QQ into the profile.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(f.user().Fqq, QStringLiteral("10001"));
    }

    void enterSavesAndEscapeCloses() {
        AccountFixture f;
        TfrmUserCenter dialog(f.t.services);
        dialog.show();
        // Waiting for the window to be exposed makes sure the key clicks go to a window that is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.edt_qq->clear();
        // Return in the QQ box runs the same save path as the button. The QQ box is empty, so the
        // first check stops it.
        QTest::keyClick(dialog.edt_qq, Qt::Key_Return);
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{"请输入联系QQ！"});
        // Escape hides the dialog. Neither key press sends a request.
        QTest::keyClick(dialog.edt_qq, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(f.server.requestCount(), std::size_t(0));
    }
};

QTEST_MAIN(TestUserCenter)
#include "test_usercenter.moc"
