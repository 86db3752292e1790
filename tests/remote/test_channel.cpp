// The request channel against a scripted loopback server: what goes on the wire, each failure, and
// calls that run side by side or are given up while the server holds them.
#include "remote/uCommandCatalogue.h"
#include "remote/uHttpClient.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScriptedServer.h"
#include "widgets/ufrmWaitForProcessDone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {
struct Outcome {
    bool ok;
    QString error;
    QByteArray body;
    QStringList head;
};

Outcome call(const ChannelSettings& settings, const QStringList& data, const QString& user = QStringLiteral("alice"),
             const QString& pass = QStringLiteral("secret")) {
    Outcome outcome;
    outcome.head = BuildHeadList(cmLogin);
    // ExecRemoteProc takes the head list by pointer and adds lines to it, so the Outcome holds the
    // list to let a test see its size afterwards. The 2 reaches the server as head_clienttype=2.
    outcome.ok = ExecRemoteProc(&outcome.head, &data, &outcome.body, outcome.error, 2, user, pass, settings);
    return outcome;
}
} // namespace

class TestChannel : public QObject {
    Q_OBJECT
private slots:
    // Checks the form body as sent: the head field comes first and the data field follows after an
    // ampersand. The server's decoded lines keep spaces, commas and non-ASCII text exactly as
    // given.
    void sendsHeadAndDataAsTheServerReadsThem() {
        ScriptedServer server;
        const Outcome withData =
            call(server.settings(), BuildDataList(cmSearchTaskCenter, {QStringLiteral("红色 连衣裙,2")}),
                 QStringLiteral("张 三"));
        QVERIFY(withData.ok);
        QVERIFY(withData.error.isEmpty());
        const RecordedRequest request = server.lastRequest();
        // The server records a plain HTTP/1.0 POST with a form content type. Header names are
        // looked up in lower case.
        QCOMPARE(request.requestLine, QByteArray("POST /rest HTTP/1.0"));
        QCOMPARE(request.headers.at("user-agent"), QByteArray(ChannelUserAgent));
        QCOMPARE(request.headers.at("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(request.body.startsWith("head="));
        QVERIFY(request.body.contains("&data="));
        // Head lines go in a fixed order: command, client type, user name, password.
        QCOMPARE(request.head,
                 QStringList({"head_command=1", "head_clienttype=2", "head_username=张 三", "head_password=secret"}));
        // A clientversion line comes ahead of the caller's single data value.
        QCOMPARE(request.data, QStringList({"clientversion=1.0.0.0", "taskid=红色 连衣裙,2"}));
        // The caller's head list keeps the three appended lines.
        QCOMPARE(withData.head.size(), 4);

        // With an empty data list only the head field is sent: the body has no ampersand and the
        // server records no data part.
        const Outcome headOnly = call(server.settings(), {});
        QVERIFY(headOnly.ok);
        QVERIFY(!server.lastRequest().hasData);
        QVERIFY(!server.lastRequest().body.contains('&'));
    }

    // The reply bytes come back in body unchanged. They are compared with the same JSON as encoded
    // by ScriptedReply, so the test does not depend on how that encoding formats it.
    void replyBodyArrivesUntouched() {
        ScriptedServer server;
        server.enqueueJson({{"returncode", 1}, {"returnmsg", "好"}});
        const Outcome outcome = call(server.settings(), BuildDataList(cmLogin));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.body, ScriptedReply::json({{"returncode", 1}, {"returnmsg", "好"}}).body);
    }

    // Each row is a non-success status with its reason phrase. The call must turn it into
    // "HTTP/1.1 <code> <reason>"; for example, 404 gives "HTTP/1.1 404 Not Found".
    void failuresGiveTheirTexts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("404") << 404 << QByteArray("Not Found");
        QTest::newRow("500") << 500 << QByteArray("Internal Server Error");
    }
    void failuresGiveTheirTexts() {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        ScriptedServer server;
        server.enqueue(ScriptedReply::status_(status, reason));
        const Outcome outcome = call(server.settings(), BuildDataList(cmLogin));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(QString::fromLatin1(reason)));
        QVERIFY(outcome.body.isEmpty());
    }

    // A redirect reply counts as success, with an empty body and an empty error. The target on
    // port 1 is never requested, which is why exactly one request is recorded.
    void redirectIsSuccessWithAnEmptyHolder() {
        ScriptedServer server;
        server.enqueue(ScriptedReply::redirect("http://127.0.0.1:1/elsewhere"));
        const Outcome outcome = call(server.settings(), BuildDataList(cmLogin));
        QVERIFY(outcome.ok);
        QVERIFY(outcome.error.isEmpty());
        QVERIFY(outcome.body.isEmpty());
        QCOMPARE(server.requestCount(), std::size_t(1)); // not followed
    }

    void unreachableServerGivesTheClientsDescription() {
        ChannelSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        // UnusedLoopbackPort gives a port nothing listens on, so the connection is refused and the
        // client's own unreachable text is expected.
        settings.port = UnusedLoopbackPort();
        QStringList head = BuildHeadList(cmLogin);
        const Outcome outcome = call(settings, BuildDataList(cmLogin));
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.startsWith(QStringLiteral("无法连接到服务器")), qPrintable(outcome.error));
        // The head still ends with four lines even though the connection never opened.
        QCOMPARE(outcome.head.size(), 4);
    }

    void stalledServerEndsInTheTimeOut() {
        ScriptedServer server;
        ScriptedReply stall = ScriptedReply::json({{"returncode", 1}});
        // The reply is held 5000 ms, while the value passed to settings is the limit this test
        // needs to be far shorter. The call must therefore end with the timeout text long before
        // any reply.
        stall.delayMs = 5000;
        server.enqueue(stall);
        const Outcome outcome = call(server.settings(300), BuildDataList(cmLogin));
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.contains(QStringLiteral("超时")), qPrintable(outcome.error));
    }

    // The server reads the request and closes without answering. Only a failure with some error
    // text is required, not a particular text.
    void connectionClosedUnansweredIsAFailure() {
        ScriptedServer server;
        ScriptedReply close;
        close.closeWithoutReply = true;
        server.enqueue(close);
        const Outcome outcome = call(server.settings(), BuildDataList(cmLogin));
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.error.isEmpty());
    }

    // A null head, data or body pointer is each refused with its own message, checked in that
    // order. The head keeps its single built line and the server sees no request at all.
    void missingInputsSendNothing() {
        ScriptedServer server;
        QStringList head = BuildHeadList(cmLogin);
        QStringList data = BuildDataList(cmLogin);
        QByteArray body;
        QString error;
        // Empty credentials do not matter here because nothing is sent.
        QVERIFY(!ExecRemoteProc(nullptr, &data, &body, error, 2, {}, {}, server.settings()));
        QCOMPARE(error, QStringLiteral("请求头部参数未指定！"));
        QVERIFY(!ExecRemoteProc(&head, nullptr, &body, error, 2, {}, {}, server.settings()));
        QCOMPARE(error, QStringLiteral("请求数据参数未指定！"));
        QVERIFY(!ExecRemoteProc(&head, &data, nullptr, error, 2, {}, {}, server.settings()));
        QCOMPARE(error, QStringLiteral("返回值未指定"));
        QCOMPARE(head.size(), 1);
        QCOMPARE(server.requestCount(), std::size_t(0));
    }

    // Calls made without a loop of their own: each reports its outcome to itself from the event loop,
    // in the order the server answers, whatever the order they were made in.
    void callsRunSideBySide() {
        ScriptedServer server;
        ScriptedReply slow = ScriptedReply::json({{"returncode", 1}, {"returnmsg", "first"}});
        // Holding the first reply 600 ms lets the second, unhurried reply be answered before it.
        slow.delayMs = 600;
        server.enqueue(slow);
        server.enqueueJson({{"returncode", 1}, {"returnmsg", "second"}});
        QStringList ended;
        ChannelCall first(BuildHeadList(cmLogin), BuildDataList(cmLogin), 2, QStringLiteral("alice"),
                          QStringLiteral("secret"), server.settings());
        // The second call starts only after the server holds the first request. This makes the
        // server hand the slow reply to the first call and the quick one to the second.
        QTRY_COMPARE(server.requestCount(), std::size_t(1));
        ChannelCall second(BuildHeadList(cmGetBasicInfo), BuildDataList(cmGetBasicInfo), 2, QStringLiteral("alice"),
                           QStringLiteral("secret"), server.settings());
        // Signals are connected after both calls started. This works because neither has finished
        // yet, which the next check confirms.
        for (ChannelCall* call : {&first, &second})
            connect(call, &ChannelCall::finished, this,
                    [&ended, call] { ended.append(QString::fromUtf8(call->outcome().response)); });
        QVERIFY(!first.isFinished() && !second.isFinished());
        QTRY_COMPARE(ended.size(), 2);
        // The second call reports first, showing that reports follow the server's answers, not the
        // order the calls were made in.
        QCOMPARE(
            ended,
            QStringList({QString::fromLatin1(ScriptedReply::json({{"returncode", 1}, {"returnmsg", "second"}}).body),
                         QString::fromLatin1(ScriptedReply::json({{"returncode", 1}, {"returnmsg", "first"}}).body)}));
        QVERIFY(first.outcome().success && second.outcome().success);
        // Index 2 of the head is the user name line, by the head's fixed order.
        QCOMPARE(server.lastRequest().head.value(2), QStringLiteral("head_username=alice"));
    }

    // A call given up while the server holds it: the transfer ends at once (the server sees the
    // client hang up), and nothing is reported afterwards; destroying a call that is out does the same.
    void givenUpCallAbortsItsTransfer_data() {
        QTest::addColumn<bool>("destroy");
        // false cancels the call and keeps the object; true resets the unique_ptr, destroying a
        // call that is still out.
        QTest::newRow("cancelled") << false;
        QTest::newRow("destroyed") << true;
    }
    void givenUpCallAbortsItsTransfer() {
        QFETCH(bool, destroy);
        ScriptedServer server;
        ScriptedReply stall = ScriptedReply::json({{"returncode", 1}});
        // The reply is held 30 s against a 60 s limit. Only giving up the call can end the
        // transfer within the 10 s bound checked below.
        stall.delayMs = 30'000;
        server.enqueue(stall);
        auto call = std::make_unique<ChannelCall>(BuildHeadList(cmLogin), BuildDataList(cmLogin), 2, QString(),
                                                  QString(), server.settings(60'000));
        bool reported = false;
        connect(call.get(), &ChannelCall::finished, this, [&reported] { reported = true; });
        // Gives up the call only once the server is holding the request.
        QTRY_COMPARE(server.requestCount(), std::size_t(1));
        QElapsedTimer clock;
        clock.start();
        if (destroy)
            call.reset();
        else
            call->cancel();
        // hungUp shows that the server saw the client close its end.
        QTRY_VERIFY(server.requests().front().hungUp);
        QVERIFY2(clock.elapsed() < 10'000, "the transfer went on after it was given up");
        // The 100 ms wait gives a late finished signal time to arrive, so its absence means
        // something.
        QTest::qWait(100);
        QVERIFY(!reported);
        // A cancelled call is still alive and must not report itself as finished.
        if (call) QVERIFY(!call->isFinished());
    }

    void waitDialogCannotBeClosedByTheUserAndCanBeDragged() {
        QWidget owner;
        owner.show();
        // ShowWaitDialog returns the dialog already shown. The unique_ptr owns it here.
        std::unique_ptr<TfrmWaitForProcessDone> dialog(ShowWaitDialog(&owner));
        QCOMPARE(dialog->size(), QSize(383, 94));
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        // Shown, modal to the user, without a loop of its own.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), dialog.get());
        QCOMPARE(dialog->findChild<QLabel*>("lbl_Msg")->text(), QStringLiteral("命令正在执行，请耐心等待......"));
        // Neither close() nor Escape may hide the dialog.
        dialog->close();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        const QPoint before = dialog->pos();
        // The press at (10,10) and the move to (60,40) with the left button held shift the window
        // by the difference, (50,30).
        QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), dialog->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &move);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(60, 40));
        QCOMPARE(dialog->pos(), before + QPoint(50, 30));
        // The completion call is what finally hides the dialog.
        dialog->OnWM_WaitForProcessDone();
        QVERIFY(!dialog->isVisible());
    }
};

// QTEST_MAIN sets up the application object that the widget test needs.
QTEST_MAIN(TestChannel)
#include "test_channel.moc"
