// What the user sees when the network or the server fails, and that the next action after the
// server is back works without restarting the client. Driven through the operation-log screen.
#include "model/uCommonVarConst.h"
#include "screens/account/ufrmOptLog.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestServices.h"
#include "tests/support/WidgetProbe.h"
#include "tests/support/WireClient.h"
#include "widgets/PagedList.h"

#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// Prefix of every transport-failure box. Rows of kind 0 require the box to start with it and to
// carry more text after it.
const QString FetchFailure = QStringLiteral("获取操作记录列表失败，请稍后再试！");

// A one-record page that the screen shows as one row whose column 1 is the task id T1. Its
// totalnum of 1 matches the single record.
nlohmann::json onePage() {
    return {{"returncode", 1},
            {"returnmsg", ""},
            {"totalnum", 1},
            {"msgbody",
             {{{"id", 1},
               {"userid", "1"},
               {"taskid", "T1"},
               {"opttype", 0},
               {"action", "发布任务"},
               {"marks", ""},
               {"addtime", "2016-05-01 08:30:00"}}}}};
}

// The scripted server sends these bytes as they are, so the full HTTP text, status line included,
// comes from the caller.
ScriptedReply raw(const QByteArray& bytes) {
    ScriptedReply reply;
    reply.raw = bytes;
    return reply;
}

struct Screen {
    // t is declared before screen because screen is built from t.services. Swapping them would
    // hand the screen unconstructed services.
    TestServices t;
    TfrmOptLog screen;
    QAbstractItemView* list;

    // Shows the screen and lets its own load (100 ms after showing) run first, so that the faults
    // below meet the fetches the test starts.
    Screen(const ChannelSettings& channel, const std::function<std::size_t()>& requestsSeen)
        : t(channel), screen(t.services) {
        list = FindList(&screen, "lv_OptLog");
        // The current user is set before show so that the screen's own load carries these
        // credentials.
        t.session.currentUser.Fusername = QStringLiteral("demo1");
        t.session.currentUser.Fuserpass = QStringLiteral("demo123");
        screen.show();
        // The real-server tests pass a constant 1 for requestsSeen, so for them only the rows
        // count.
        QTRY_VERIFY(requestsSeen() >= 1 && RowCount(list) > 0);
    }
    void fetch() {
        // The slot is called by name through the meta-object, so GetOptLogList must stay
        // invokable. SettleRequests then waits for the exchange to end.
        QMetaObject::invokeMethod(&screen, "GetOptLogList", Qt::DirectConnection);
        QVERIFY(SettleRequests());
    }
};
} // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT
private slots:
    void scriptedFaults_data() {
        // Kind 0 expects the text to start with expected and run past FetchFailure. Kind 1 expects
        // no FetchFailure prefix and expected somewhere in the text, and an empty expected matches
        // any text.
        QTest::addColumn<int>("kind"); // 0 transport failure box, 1 general error box
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("rawReply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("close");

        const QByteArray hexUnderOtherKey =
            ScriptedReply::enciphered(QStringLiteral("{\"returncode\":1}"), QStringLiteral("otherkey")).body;
        const auto response = [](const QByteArray& body, int length) {
            return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) +
                   "\r\nConnection: close\r\n\r\n" + body;
        };
        // HTTP error statuses come out as transport failures with the status line appended, e.g.
        // FetchFailure followed by HTTP/1.1 404 Not Found.
        QTest::newRow("500") << 0 << FetchFailure + "HTTP/1.1 500 Internal Server Error" << QByteArray() << 500 << 0
                             << false;
        QTest::newRow("404") << 0 << FetchFailure + "HTTP/1.1 404 Not Found" << QByteArray() << 404 << 0 << false;
        QTest::newRow("redirect") << 1 << QStringLiteral("服务器没有返回任何数据") << QByteArray() << 302 << 0 << false;
        // The declared length of 20 matches the 20-byte body exactly, so the framing is sound and
        // only the content is wrong.
        QTest::newRow("garbage") << 1 << QString() << response("<html>not hex</html>", 20) << 200 << 0 << false;
        // Well-formed hex enciphered under another key. Expected is empty, so this row only checks
        // that the box is not a transport failure.
        QTest::newRow("other key") << 1 << QString() << response(hexUnderOtherKey, int(hexUnderOtherKey.size())) << 200
                                   << 0 << false;
        QTest::newRow("empty body") << 1 << QStringLiteral("服务器没有返回任何数据") << response("", 0) << 200 << 0
                                    << false;
        // Content-Length says 64 but only 16 bytes are sent, so the body is short. This counts as
        // a transport failure, unlike the empty body declared as 0.
        QTest::newRow("truncated body") << 0 << FetchFailure << response("0123456789ABCDEF", 64) << 200 << 0 << false;
        // Delays the reply by 3000 against the 800 given to server.settings in scriptedFaults, and
        // expects a transport failure.
        QTest::newRow("stall") << 0 << FetchFailure << QByteArray() << 200 << 3000 << false;
        QTest::newRow("closed unanswered") << 0 << FetchFailure << QByteArray() << 200 << 0 << true;
    }

    void scriptedFaults() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QFETCH(QByteArray, rawReply);
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, close);

        ScriptedServer server;
        server.enqueueJson(onePage());
        Screen s(server.settings(800), [&] { return server.requestCount(); });
        QVERIFY(s.t.prompter.entries.empty());
        // The fault is picked by status first: 302 gives a redirect to port 1 on localhost, and
        // any other non-200 status a bare status reply. Otherwise raw bytes are sent when given,
        // or else a normal page that the stall and closed rows delay or drop.
        ScriptedReply fault =
            status == 302   ? ScriptedReply::redirect("http://127.0.0.1:1/")
            : status != 200 ? ScriptedReply::status_(status, status == 500 ? "Internal Server Error" : "Not Found")
            : !rawReply.isEmpty() ? raw(rawReply)
                                  : ScriptedReply::json(onePage());
        fault.delayMs = delayMs;
        fault.closeWithoutReply = close;
        server.enqueue(fault);
        s.fetch();

        // Exactly one box: the fault is reported once, and the screen's own load before it raised
        // none.
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(1));
        const TestPrompter::Entry& box = s.t.prompter.entries.front();
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.icon, MessageIcon::Error);
        if (kind == 0)
            QVERIFY2(box.text.startsWith(expected) && box.text.size() > FetchFailure.size(), qPrintable(box.text));
        else
            QVERIFY2(!box.text.startsWith(FetchFailure) && box.text.contains(expected), qPrintable(box.text));
        // The failed fetch empties the list even though the initial load had filled it.
        QCOMPARE(RowCount(s.list), 0);

        // The window stays usable and the next fetch, with the server answering again, works.
        QVERIFY(s.screen.isEnabled() && s.screen.isVisible());
        server.enqueueJson(onePage());
        s.fetch();
        // Still one entry: the successful retry adds no box.
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(1));
        QCOMPARE(RowCount(s.list), 1);
        QCOMPARE(CellText(s.list, 0, 1), QStringLiteral("T1"));
    }

    void realServerDownThenBack() {
        ServerProcess server(true);
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        // The server is stopped only after the screen's own load has shown rows, so the first
        // failure comes from fetch.
        Screen s(server.channel(5000), [] { return std::size_t(1); });
        server.stop();

        s.fetch();
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(1));
        // A refused connection gives the fetch-failure prefix followed directly by the
        // cannot-connect text.
        QVERIFY2(s.t.prompter.lastText().startsWith(FetchFailure + QStringLiteral("无法连接到服务器")),
                 qPrintable(s.t.prompter.lastText()));

        QVERIFY2(server.start(), qPrintable(server.errorText()));
        s.fetch();
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(1));
        QVERIFY(RowCount(s.list) > 0);
    }

    void realServerKilledInTheMiddleOfAnExchange() {
        ServerProcess server(true);
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        Screen s(server.channel(10000), [] { return std::size_t(1); });

        // Freeze the server so the exchange is under way when it dies.
        QVERIFY(server.processId() > 0);
        // The suspended server answers nothing while the fetch waits. The single-shot timer kills
        // it 300 ms later, and it can fire only while fetch spins the event loop.
        server.suspend();
        QTimer::singleShot(300, [&server] { server.kill9(); });
        s.fetch();
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(1));
        QVERIFY2(s.t.prompter.lastText().startsWith(FetchFailure) &&
                     s.t.prompter.lastText().size() > FetchFailure.size(),
                 qPrintable(s.t.prompter.lastText()));
        QCOMPARE(s.t.prompter.entries.front().caption, QStringLiteral("错误"));

        server.stop();
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        s.fetch();
        QCOMPARE(s.t.prompter.entries.size(), std::size_t(1));
        QVERIFY(RowCount(s.list) > 0);
    }
};

QTEST_MAIN(TestFaultMatrix)
#include "test_fault_matrix.moc"
