// The recharge request dialog and the recharge list against a scripted loopback server.
#include "screens/account/ufrmRechargeInfo.h"
#include "screens/account/ufrmRechargeRequest.h"
#include "tests/screens/account/AccountFixture.h"
#include "tests/support/WidgetProbe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Covers the recharge request dialog's checks and submission, and the recharge list's paging,
// cells and reload points.
class TestRecharge : public QObject {
    Q_OBJECT
private slots:
    // sent is the rechargeamount value expected on the wire. The typed text is trimmed, read as a
    // plain decimal (exponent form allowed) and given two decimals. Commas, letters, hex, infinity
    // and NaN words, and overflow are refused, while zero and negative amounts are accepted.
    void amountConversion_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: refused with the amount message
        QTest::newRow("blanks around") << " 50 "
                                       << "50.00";
        QTest::newRow("exponent") << "1e2"
                                  << "100.00";
        QTest::newRow("fraction rounded") << "3.14159"
                                          << "3.14";
        QTest::newRow("half rounds up") << "12.345"
                                        << "12.35";
        QTest::newRow("zero passes") << "0"
                                     << "0.00";
        QTest::newRow("negative passes") << "-5"
                                         << "-5.00";
        QTest::newRow("grouping") << "1,000"
                                  << "";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("trailing letters") << "12abc"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("infinity word") << "inf"
                                       << "";
        QTest::newRow("nan word") << "nan"
                                  << "";
        // 1e999 overflows a double to infinity and is refused like the word inf.
        QTest::newRow("overflow to infinity") << "1e999"
                                              << "";
        QTest::newRow("hexadecimal") << "0x10"
                                     << "";
    }
    void amountConversion() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        AccountFixture f;
        TfrmRechargeRequest dialog(f.t.services);
        dialog.edt_money->setText(typed);
        dialog.edt_tradeid->setText(QStringLiteral(" 2016030521001004 "));
        // Each row answers yes to the confirmation and queues a success reply, so only the amount
        // decides whether a request goes out.
        f.t.prompter.yesNoAnswers = {true};
        f.server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        dialog.btn_Apply->click();
        QVERIFY(SettleRequests());

        // A refused amount shows one information box and sends nothing.
        if (sent.isEmpty()) {
            QCOMPARE(f.shown(), QStringList{"你输入的充值金额有误，请重新输入！"});
            QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("提示"));
            QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Information);
            QCOMPARE(f.server.requestCount(), std::size_t(0));
            return;
        }
        QCOMPARE(f.lastCommand(), QStringLiteral("5"));
        // Command 5 carries the amount, the fixed trade type and the trimmed trade id, in that
        // order.
        QCOMPARE(f.lastData(), QStringList({"rechargeamount=" + sent, "tradetype=支付宝", "tradeid=2016030521001004"}));
        // The confirmation question comes first, then the success notice.
        QCOMPARE(f.shown(), QStringList({"确定要提交充值申请吗?", "恭喜，充值申请提交成功，请等待管理员审核！"}));
        QCOMPARE(f.t.prompter.entries[0].kind, TestPrompter::Kind::Question);
        QCOMPARE(f.t.prompter.entries[0].caption, QStringLiteral("提示"));
        QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Information);
        // The dialog stays open with its boxes as they were.
        QCOMPARE(dialog.edt_money->text(), typed);
    }

    // The checks run in a fixed order. A missing amount is caught first. Then a trade id of only
    // blanks, tabs included, is caught. Answering no to the confirmation sends nothing and leaves
    // both boxes as typed.
    void amountIsTestedBeforeTradeNumberAndNoSendsNothing() {
        AccountFixture f;
        TfrmRechargeRequest dialog(f.t.services);
        QCOMPARE(dialog.edt_tradetype->text(), QStringLiteral("支付宝"));
        QVERIFY(dialog.edt_tradetype->isReadOnly());
        dialog.btn_Apply->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{"你输入的充值金额有误，请重新输入！"});

        f.t.prompter.clear();
        dialog.edt_money->setText(QStringLiteral("100"));
        dialog.edt_tradeid->setText(QStringLiteral(" \t "));
        dialog.btn_Apply->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{"请输入你的充值流水交易号，此交易号是充值唯一凭证！"});

        f.t.prompter.clear();
        dialog.edt_tradeid->setText(QStringLiteral("T1"));
        f.t.prompter.yesNoAnswers = {false};
        dialog.btn_Apply->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{"确定要提交充值申请吗?"});
        QCOMPARE(f.server.requestCount(), std::size_t(0));
        QCOMPARE(dialog.edt_money->text(), QStringLiteral("100"));
        QCOMPARE(dialog.edt_tradeid->text(), QStringLiteral("T1"));
    }

    // All three attempts reach the server, and only the transport failure uses an Error box.
    void refusalsAndTransportFailure() {
        AccountFixture f;
        TfrmRechargeRequest dialog(f.t.services);
        dialog.edt_money->setText(QStringLiteral("10"));
        dialog.edt_tradeid->setText(QStringLiteral("T1"));

        f.server.enqueueJson({{"returncode", 0}, {"returnmsg", "交易号已存在"}});
        f.t.prompter.yesNoAnswers = {true};
        dialog.btn_Apply->click();
        QVERIFY(SettleRequests());
        // A refusal shows the fixed failure text with the server's returnmsg appended directly.
        QCOMPARE(f.t.prompter.lastText(), QStringLiteral("充值申请提交失败交易号已存在"));
        QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Information);

        f.t.prompter.clear();
        // returncode 2 is neither success nor refusal, so no box follows the question.
        f.server.enqueueJson({{"returncode", 2}, {"returnmsg", "x"}});
        f.t.prompter.yesNoAnswers = {true};
        dialog.btn_Apply->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.shown(), QStringList{"确定要提交充值申请吗?"});

        f.t.prompter.clear();
        f.server.enqueue(ScriptedReply::status_(500, "Internal Server Error"));
        f.t.prompter.yesNoAnswers = {true};
        dialog.btn_Apply->click();
        QVERIFY(SettleRequests());
        QVERIFY(f.t.prompter.lastText().startsWith(QStringLiteral("充值申请提交失败，请稍后再试！")));
        // The box must be longer than the fixed prefix, so the transport's detail follows it.
        QVERIFY(f.t.prompter.lastText().size() > QStringLiteral("充值申请提交失败，请稍后再试！").size());
        QCOMPARE(f.t.prompter.last()->caption, QStringLiteral("错误"));
        QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Error);
        QCOMPARE(f.server.requestCount(), std::size_t(3));
    }

    // The first column numbers rows from 1 within each page. Money is shown in the reply's own
    // form. An unknown status shows its number in brackets.
    void listRowsNumberedPerPageWithStatusCells() {
        AccountFixture f;
        TfrmRechargeInfo screen(f.t.services);
        QCOMPARE(screen.windowTitle(), QStringLiteral("充值申请"));
        QCOMPARE(screen.size(), QSize(617, 431));
        // 100, the string "100.00" and 12.5 each come back in their own form, with no
        // reformatting.
        f.server.enqueueJson(ListReply(25, {{{"money", 100},
                                             {"tradetype", "支付宝"},
                                             {"tradeid", "A1"},
                                             {"addtime", "2016-03-05 08:04:09"},
                                             {"status", 0},
                                             {"handletime", "2016-03-06 10:00:00"}},
                                            {{"money", "100.00"},
                                             {"tradetype", "支付宝"},
                                             {"tradeid", "A2"},
                                             {"addtime", "2016-03-05 09:00:00"},
                                             {"status", 2},
                                             {"handletime", "2016-03-06 11:00:00"}},
                                            {{"money", 12.5},
                                             {"tradetype", "支付宝"},
                                             {"tradeid", "A3"},
                                             {"addtime", "2016-03-05 10:00:00"},
                                             {"status", 7},
                                             {"handletime", "2016-03-06 12:00:00"}}}));
        Child<QAbstractButton>(&screen, "btn_refreshrecharge")->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.lastCommand(), QStringLiteral("10"));
        QCOMPARE(f.lastData(), QStringList{"pageindex=1"});

        const QAbstractItemView* list = FindList(&screen, "lv_recharge");
        QCOMPARE(RowCount(list), 3);
        // Status 0 shows "-" for the handle time even though the reply carries one.
        const QList<QStringList> expected = {
            {"1", "100", "支付宝", "A1", "2016-03-05 08:04:09", "-", "未处理"},
            {"2", "100.00", "支付宝", "A2", "2016-03-05 09:00:00", "2016-03-06 11:00:00", "充值失败"},
            {"3", "12.5", "支付宝", "A3", "2016-03-05 10:00:00", "2016-03-06 12:00:00", "未知状态(7)"},
        };
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 7; ++column) QCOMPARE(CellText(list, row, column), expected[row][column]);
        QCOMPARE(Child<QLabel>(&screen, "lbl_totalnum")->text(), QStringLiteral("总:25条"));

        // The next page starts numbering at 1 again.
        f.server.enqueueJson(ListReply(25, {{{"money", 5},
                                             {"tradetype", "支付宝"},
                                             {"tradeid", "B1"},
                                             {"addtime", "2016-03-07 08:00:00"},
                                             {"status", 1},
                                             {"handletime", "2016-03-07 09:00:00"}}}));
        // Next asks for page 2, and its row is numbered 1 again.
        Child<QToolButton>(&screen, "btn_Next")->click();
        QVERIFY(SettleRequests());
        QCOMPARE(f.lastData(), QStringList{"pageindex=2"});
        QCOMPARE(RowCount(list), 1);
        QCOMPARE(CellText(list, 0, 0), QStringLiteral("1"));
        QCOMPARE(CellText(list, 0, 5), QStringLiteral("2016-03-07 09:00:00"));
        QCOMPARE(CellText(list, 0, 6), QStringLiteral("充值成功"));
        QVERIFY(f.t.prompter.entries.empty());
    }

    // A status given as a string stops the fill at that record. The earlier row stays and an error
    // box is shown.
    void unreadableStatusKeepsEarlierRows() {
        AccountFixture f;
        TfrmRechargeInfo screen(f.t.services);
        f.server.enqueueJson(ListReply(
            2, {{{"money", 1}, {"tradetype", "支付宝"}, {"tradeid", "A1"}, {"addtime", "x"}, {"status", 0}},
                {{"money", 2}, {"tradetype", "支付宝"}, {"tradeid", "A2"}, {"addtime", "x"}, {"status", "one"}}}));
        Child<QAbstractButton>(&screen, "btn_refreshrecharge")->click();
        QVERIFY(SettleRequests());
        QCOMPARE(RowCount(FindList(&screen, "lv_recharge")), 1);
        QCOMPARE(f.t.prompter.last()->icon, MessageIcon::Error);
    }

    // The list loads when shown and again after the request dialog closes, whether or not anything
    // was submitted.
    void loadsAfterShowingAndAfterRequestDialogCloses() {
        AccountFixture f;
        TfrmRechargeInfo screen(f.t.services);
        f.server.enqueueJson(ListReply(0, nlohmann::json::array()));
        screen.show();
        QTRY_COMPARE(f.server.requestCount(), std::size_t(1));
        QVERIFY(SettleRequests());
        QCOMPARE(f.lastCommand(), QStringLiteral("10"));
        QCOMPARE(Child<QLabel>(&screen, "lbl_totalnum")->text(), QStringLiteral("总:0条"));

        // Closing the request dialog without submitting still refreshes the page shown.
        bool opened = false;
        // Queued before the click that opens the modal dialog, so it runs once the dialog is up.
        // It notes the title and rejects the dialog.
        WhenModal<TfrmRechargeRequest>([&opened](TfrmRechargeRequest* dialog) {
            opened = dialog->windowTitle() == QStringLiteral("提交充值申请");
            dialog->reject();
        });
        f.server.enqueueJson(ListReply(0, nlohmann::json::array()));
        Child<QAbstractButton>(&screen, "btn_RechargeRequest")->click();
        QVERIFY(SettleRequests());
        QVERIFY(opened);
        // Two requests go out, one on showing and one after the dialog closed, both for page 1.
        QCOMPARE(f.server.requestCount(), std::size_t(2));
        QCOMPARE(f.lastData(), QStringList{"pageindex=1"});
        QVERIFY(f.t.prompter.entries.empty());
    }

    // The program closes (or destroys) a dialog whose request is still out: the list's page and the
    // request dialog's submission. The transfer is given up, nothing of a reply is applied and no
    // box comes up, and nothing touches the dialog once it is gone.
    void dialogClosedWhileItsRequestIsOut_data() {
        QTest::addColumn<bool>("submission"); // false: the list's page
        QTest::addColumn<bool>("destroyed");  // false: only closed
        QTest::newRow("list closed") << false << false;
        QTest::newRow("list destroyed") << false << true;
        QTest::newRow("submission closed") << true << false;
        QTest::newRow("submission destroyed") << true << true;
    }
    void dialogClosedWhileItsRequestIsOut() {
        QFETCH(bool, submission);
        QFETCH(bool, destroyed);
        AccountFixture f;
        // The 1500 ms delay keeps the request out while the dialog is closed. The reply body fits
        // whichever dialog is under test.
        ScriptedReply slow = ScriptedReply::json(
            submission
                ? nlohmann::json{{"returncode", 1}, {"returnmsg", ""}}
                : ListReply(
                      1,
                      {{{"money", 1}, {"tradetype", "支付宝"}, {"tradeid", "A1"}, {"addtime", "x"}, {"status", 0}}}));
        slow.delayMs = 1500;
        f.server.enqueue(slow);

        // QPointer becomes null when the dialog is deleted. This lets the timer and the final
        // checks tell a destroyed dialog apart from a closed one.
        QPointer<QDialog> dialog;
        if (submission) {
            auto* request = new TfrmRechargeRequest(f.t.services);
            request->edt_money->setText(QStringLiteral("10"));
            request->edt_tradeid->setText(QStringLiteral("T1"));
            f.t.prompter.yesNoAnswers = {true};
            dialog = request;
        } else {
            dialog = new TfrmRechargeInfo(f.t.services);
        }
        dialog->show();
        // The program closes the dialog once the server holds its request.
        QTimer closer;
        // Polls every 10 ms until the server has recorded the request, then closes or deletes the
        // dialog once and stops itself.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (f.server.requestCount() == 0 || !dialog) return;
            closer.stop();
            if (destroyed)
                delete dialog;
            else
                dialog->reject();
        });
        closer.start(10);
        // Only the submission needs a click; the list sends its page request on showing.
        if (submission) Child<QPushButton>(dialog.data(), "btn_Apply")->click();
        // The timer stops only after acting, so this waits until the dialog has been closed.
        QTRY_VERIFY(!closer.isActive());

        // The server seeing a hang-up shows that the transfer was aborted, not left to finish.
        QTRY_VERIFY(f.server.requests().front().hungUp);
        QTest::qWait(200);
        QCOMPARE(dialog.isNull(), destroyed);
        // A closed list dialog still has no rows, so nothing of the held reply was applied.
        if (!destroyed && !submission) QCOMPARE(RowCount(FindList(dialog.data(), "lv_recharge")), 0);
        // The submission leaves only its confirmation question, and the list shows no box at all.
        QCOMPARE(f.shown(), submission ? QStringList{"确定要提交充值申请吗?"} : QStringList());
        QCOMPARE(f.server.requestCount(), std::size_t(1));
        // Deletes a dialog that was only closed. For a destroyed one the pointer is null, and
        // deleting null does nothing.
        delete dialog;
    }
};

QTEST_MAIN(TestRecharge)
#include "test_recharge.moc"
