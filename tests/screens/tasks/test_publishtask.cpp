// The publish dialog against a scripted loopback server: the confirmation first, the checks in
// their order, the trimmed lines sent, the wait ordinal, the outcome messages, and a transport
// failure that keeps the dialog and everything typed in it.
#include "model/uCommonVarConst.h"
#include "screens/tasks/ufrmPublishTask.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestServices.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {
using Kind = TestPrompter::Kind;

// Dialog bundles the scripted server, the test services built from that server's settings, and the
// publish dialog under test. Members are initialised in declaration order, so the server exists
// before the services read its settings, and the services exist before the dialog is given them.
struct Dialog {
    ScriptedServer server;
    TestServices t{server.settings()};
    TfrmPublishTask d{t.services};

    // These user fields are set only after d has been constructed. For the shopkeeper name checked
    // after show() to appear, the dialog must read it from the session when it is shown or later,
    // not in its constructor.
    Dialog() {
        TUserInfo& user = t.session.currentUser;
        user.Fid = 42;
        user.Fusername = QStringLiteral("publisher");
        user.Fuserpass = QStringLiteral("pw");
        user.Fshopkeeperusername = QStringLiteral("店主甲");
        user.Ftaobaoxiaohao = QStringLiteral("buyer_x");
    }
    // Widgets are found by object name on every call. A wrong name gives a null pointer, which the
    // helpers then dereference without a check.
    QLineEdit* edit(const char* name) const { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPlainTextEdit* memo() const { return d.findChild<QPlainTextEdit*>(QStringLiteral("mmo_detailrequirement")); }
    QRadioButton* radio(const QString& name) const { return d.findChild<QRadioButton*>(name); }
    // reply and detail default to empty, so calling fill with two arguments also clears the reply
    // line and the detail memo.
    void fill(const QString& price, const QString& keyword, const QString& reply = {}, const QString& detail = {}) {
        edit("edt_taskmoney")->setText(price);
        edit("edt_goodskeyword")->setText(keyword);
        edit("edt_replymsg")->setText(reply);
        memo()->setPlainText(detail);
    }
    // The order is price, keyword, reply, detail, which is the order the tests' literal lists
    // compare against.
    QStringList typed() const {
        return {edit("edt_taskmoney")->text(), edit("edt_goodskeyword")->text(), edit("edt_replymsg")->text(),
                memo()->toPlainText()};
    }
    // One yes/no answer is queued before the click, and the confirmation question consumes it. A
    // QVERIFY failure inside this helper is recorded, but it returns only from publish, so the
    // calling test carries on.
    void publish(bool yes = true) {
        t.prompter.yesNoAnswers = {yes};
        d.findChild<QPushButton*>(QStringLiteral("btn_PublishTask"))->click();
        QVERIFY(SettleRequests());
    }
};

// The status line that the transport-failure message is expected to end with when the server
// answers 500.
const QString Http500 = QStringLiteral("HTTP/1.1 500 Internal Server Error");
} // namespace

class TestPublishTask : public QObject {
    Q_OBJECT
private slots:
    // Text typed before show() must be gone afterwards, so showing resets the price. Equal minimum
    // and maximum sizes mean the window is fixed. For the shopkeeper box, the expected value is
    // the session's shopkeeper name, and the box is read-only.
    void showingPreparesTheForm() {
        Dialog s;
        s.edit("edt_taskmoney")->setText(QStringLiteral("9"));
        s.d.show();
        QCOMPARE(s.d.windowTitle(), QStringLiteral("发布任务"));
        QCOMPARE(s.d.minimumSize(), s.d.maximumSize());
        QVERIFY(s.edit("edt_taskmoney")->text().isEmpty());
        QCOMPARE(s.edit("edt_shopkeeperusername")->text(), QStringLiteral("店主甲"));
        QVERIFY(s.edit("edt_shopkeeperusername")->isReadOnly());
        QVERIFY(s.radio(QStringLiteral("rb_2hour"))->isChecked());
        QVERIFY(s.d.findChild<QPushButton*>(QStringLiteral("btn_PublishTask"))->isDefault());
        // The price box takes digits only when typed.
        QTest::keyClicks(s.edit("edt_taskmoney"), QStringLiteral("1a2.5-"));
        QCOMPARE(s.edit("edt_taskmoney")->text(), QStringLiteral("125"));
    }

    // Each row expects only the first failing check's message. The order is price present, then
    // price valid, then keyword present. So "abc" with an empty keyword reports the price, not the
    // keyword, and a blank price made of spaces and a tab counts as empty.
    void checksRunInOrderAndSendNothing_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty price, empty keyword") << ""
                                                    << ""
                                                    << "请输入任务价格！";
        QTest::newRow("blank price") << " \t "
                                     << "裙"
                                     << "请输入任务价格！";
        QTest::newRow("not a number") << "abc"
                                      << ""
                                      << "请输入准确的任务价格！";
        QTest::newRow("zero") << "0"
                              << "裙"
                              << "请输入准确的任务价格！";
        QTest::newRow("zero with decimals") << "0.00"
                                            << "裙"
                                            << "请输入准确的任务价格！";
        QTest::newRow("negative") << "-3"
                                  << "裙"
                                  << "请输入准确的任务价格！";
        QTest::newRow("infinite") << "inf"
                                  << "裙"
                                  << "请输入准确的任务价格！";
        QTest::newRow("blank keyword") << "15"
                                       << "  "
                                       << "请输入搜索关键词！";
    }
    // The prompter records the confirmation first and the check message second. So the question is
    // asked before any check runs, and a failed check sends nothing, keeps the dialog open and
    // leaves every field as typed.
    void checksRunInOrderAndSendNothing() {
        QFETCH(QString, price);
        QFETCH(QString, keyword);
        QFETCH(QString, message);
        Dialog s;
        s.d.show();
        s.fill(price, keyword, QStringLiteral("好"), QStringLiteral("细节"));
        const QStringList before = s.typed();
        s.publish();
        QCOMPARE(s.server.requestCount(), std::size_t(0));
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(2));
        QCOMPARE(s.t.prompter.entries[0].text, QStringLiteral("确定要发布此任务吗?"));
        QCOMPARE(s.t.prompter.lastText(), message);
        QCOMPARE(s.t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(s.t.prompter.last()->icon, MessageIcon::Information);
        QVERIFY(s.d.isVisible());
        QCOMPARE(s.typed(), before);
    }

    // Answering no records only the question, sends nothing, and leaves the fields untouched,
    // including the two left empty by fill.
    void answeringNoKeepsEverything() {
        Dialog s;
        s.d.show();
        s.fill(QStringLiteral("15"), QStringLiteral("裙"));
        s.publish(false);
        QCOMPARE(s.server.requestCount(), std::size_t(0));
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(1));
        QCOMPARE(s.t.prompter.last()->kind, Kind::Question);
        QCOMPARE(s.t.prompter.last()->caption, QStringLiteral("提示"));
        QVERIFY(s.d.isVisible());
        QCOMPARE(s.typed(), QStringList({"15", "裙", "", ""}));
    }

    // Each wait radio button maps to the ordinal sent as the last field: 2 hours gives 0, 48 hours
    // gives 1, 72 hours gives 2 and 96 hours gives 3.
    void publishedSendsTrimmedLinesAndTheWait_data() {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<int>("ordinal");
        QTest::newRow("2 hours") << "rb_2hour" << 0;
        QTest::newRow("48 hours") << "rb_48Hour" << 1;
        QTest::newRow("72 hours") << "rb_72hour" << 2;
        QTest::newRow("96 hours") << "rb_96hour" << 3;
    }
    void publishedSendsTrimmedLinesAndTheWait() {
        QFETCH(QString, radio);
        QFETCH(int, ordinal);
        Dialog s;
        s.d.show();
        // Only the ends of each value are trimmed. " 红色 连衣裙\t" is sent as "红色 连衣裙" with its inner
        // space kept. The memo "\n 第一行\n第二行 \n" is sent as "第一行\n第二行", keeping the newline between
        // the lines.
        s.fill(QStringLiteral(" 15 "), QStringLiteral(" 红色 连衣裙\t"), QStringLiteral("  好评 "),
               QStringLiteral("\n 第一行\n第二行 \n"));
        s.radio(radio)->setChecked(true);
        // A returncode of 1 is the success case, after which the dialog is expected to close as
        // accepted.
        s.server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        s.publish();
        QCOMPARE(s.server.requestCount(), std::size_t(1));
        const RecordedRequest sent = s.server.lastRequest();
        QCOMPARE(sent.headValue(QStringLiteral("head_command")), QStringLiteral("11"));
        QCOMPARE(sent.headValue(QStringLiteral("head_username")), QStringLiteral("publisher"));
        // The data lines come in a fixed order. The client version comes first, then the user id,
        // the buyer account and the shopkeeper name from the session, then the four typed values,
        // and the wait ordinal last.
        QCOMPARE(sent.data, QStringList({"clientversion=1.0.0.0", "publishuserid=42", "publishtaobaoxiaohao=buyer_x",
                                         "shopkeeperusername=店主甲", "taskmoney=15", "goodskeyword=红色 连衣裙",
                                         "replymsg=好评", "detailrequirement=第一行\n第二行",
                                         QStringLiteral("shouhuoandreplyintervalafterfahuo=%1").arg(ordinal)}));
        QCOMPARE(s.t.prompter.lastText(), QStringLiteral("恭喜，任务发布成功！"));
        QCOMPARE(s.t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(s.t.prompter.last()->icon, MessageIcon::Information);
        QVERIFY(!s.d.isVisible());
        QCOMPARE(s.d.result(), int(QDialog::Accepted));
    }

    // With returncode 0, the message appends returnmsg after "原因： ". The dialog still closes, as
    // rejected, rather than staying open for another try.
    void refusalClosesWithTheServersReason() {
        Dialog s;
        s.d.show();
        s.fill(QStringLiteral("15"), QStringLiteral("裙"));
        s.server.enqueueJson({{"returncode", 0}, {"returnmsg", "余额不足"}});
        s.publish();
        QCOMPARE(s.t.prompter.lastText(), QStringLiteral("任务发布失败！原因： 余额不足"));
        QCOMPARE(s.t.prompter.last()->caption, QStringLiteral("提示"));
        QCOMPARE(s.t.prompter.last()->icon, MessageIcon::Information);
        QVERIFY(!s.d.isVisible());
        QCOMPARE(s.d.result(), int(QDialog::Rejected));
    }

    // An HTTP 500 is reported under the error caption and icon. The dialog stays open with its
    // text and its 96-hour choice kept. The retry then sends exactly the same data lines as the
    // first attempt.
    void transportFailureKeepsTheTaskForAnotherTry() {
        Dialog s;
        s.d.show();
        s.fill(QStringLiteral("20"), QStringLiteral("裙"), QStringLiteral("好"), QStringLiteral("第一行\n第二行"));
        s.radio(QStringLiteral("rb_96hour"))->setChecked(true);
        s.server.enqueue(ScriptedReply::status_(500, "Internal Server Error"));
        s.publish();
        QCOMPARE(s.t.prompter.lastText(), QStringLiteral("任务发布失败，请稍后再试！") + Http500);
        QCOMPARE(s.t.prompter.last()->caption, QStringLiteral("错误"));
        QCOMPARE(s.t.prompter.last()->icon, MessageIcon::Error);
        QVERIFY(s.d.isVisible());
        QCOMPARE(s.typed(), QStringList({"20", "裙", "好", "第一行\n第二行"}));
        QVERIFY(s.radio(QStringLiteral("rb_96hour"))->isChecked());

        const QStringList firstTry = s.server.lastRequest().data;
        s.server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        s.publish();
        QCOMPARE(s.server.requestCount(), std::size_t(2));
        QCOMPARE(s.server.lastRequest().data, firstTry);
        QVERIFY(!s.d.isVisible());
    }

    // exec() runs a modal loop, and a zero-delay singleShot with the dialog as context runs inside
    // that loop. A successful publish ends it as Accepted. Clicking btn_resetform ends it as
    // Rejected without any prompt or request, and Escape does the same.
    void modalRunEndsWithTheOutcome() {
        Dialog s;
        s.server.enqueueJson({{"returncode", 1}, {"returnmsg", ""}});
        QTimer::singleShot(0, &s.d, [&s] {
            s.fill(QStringLiteral("15"), QStringLiteral("裙"));
            s.publish();
        });
        QCOMPARE(s.d.exec(), int(QDialog::Accepted));
        QCOMPARE(s.server.requestCount(), std::size_t(1));

        Dialog closing;
        QTimer::singleShot(0, &closing.d, [&closing] {
            closing.fill(QStringLiteral("15"), QStringLiteral("裙"));
            closing.d.findChild<QPushButton*>(QStringLiteral("btn_resetform"))->click();
        });
        QCOMPARE(closing.d.exec(), int(QDialog::Rejected));
        QCOMPARE(closing.server.requestCount(), std::size_t(0));
        QVERIFY(closing.t.prompter.entries.empty());

        Dialog escaping;
        QTimer::singleShot(0, &escaping.d, [&escaping] {
            escaping.fill(QStringLiteral("15"), QStringLiteral("裙"));
            QTest::keyClick(&escaping.d, Qt::Key_Escape);
        });
        QCOMPARE(escaping.d.exec(), int(QDialog::Rejected));
        QCOMPARE(escaping.server.requestCount(), std::size_t(0));
    }
};

// QTEST_MAIN supplies main() to run every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPublishTask)
#include "test_publishtask.moc"
