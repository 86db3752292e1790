// Malformed requests to the local platform server: each is refused (returncode 0) or answered with an
// HTTP 4xx, the server stays up, and a login succeeds afterwards.
#include "ServerTestKit.h"

#include "remote/uCipher.h"
#include "remote/uCommaText.h"

using namespace kit;

namespace {

// Each wire field is a list of lines passed through CommaText and then EncipherToHex under
// ChannelKey. The rows below build both well-formed fields and deliberately broken ones from it.
QByteArray hexOf(const QStringList& lines) { return EncipherToHex(CommaText(lines), ChannelKey).toLatin1(); }

// Builds the form body `head=<hex>&data=<hex>` from two line lists. Rows that need a missing
// field, a wrong key or non-hex text write the body by hand instead.
QByteArray form(const QStringList& head, const QStringList& data) {
    return "head=" + hexOf(head) + "&data=" + hexOf(data);
}

// Header lines for alice with Pass. The rows below treat the first of these lines as the command
// line: they drop it with mid(1) or replace it with head_command=abc.
QStringList head(int command) { return WireClient::headLines(command, QStringLiteral("alice"), Pass); }

// Every data list starts with the clientversion line, so each row differs from a good request only
// in its own lines.
QStringList dataLines(const QStringList& own) { return QStringList{QStringLiteral("clientversion=1.0.0.0")} + own; }

} // namespace

// One server process and one client serve every slot, and Qt Test runs the slots in declaration
// order. A refusal that moved money or added a record would therefore show up in the last slot,
// which still expects alice's 20 and her one recharge.
class TestServerRobustness : public QObject {
    Q_OBJECT

    ServerProcess server;
    // Created in initTestCase, because the port is only known once the server has started.
    std::unique_ptr<WireClient> client;

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        client = std::make_unique<WireClient>(server.port());
        // Gives alice a balance of 20. nothingMovedAndLoginStillWorks compares against this figure
        // after every malformed request has been sent.
        fundedUser(server, *client, QStringLiteral("alice"), 20);
    }

    void malformedBodiesAreRefused_data() {
        QTest::addColumn<QByteArray>("body");
        // A valid head and a valid data field, so that each row below breaks only one part of an
        // otherwise good request.
        const QByteArray validHead = hexOf(head(cmGetBasicInfo));
        const QByteArray validData = hexOf(dataLines({}));
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("head not hex") << QByteArray("head=XYZ123&data=" + validData);
        QTest::newRow("head under another key") << QByteArray("header=" + validHead + "&data=" + validData);
        QTest::newRow("no equals sign") << QByteArray("head");
        QTest::newRow("head empty") << QByteArray("head=&data=" + validData);
        // Drops the last hex digit, leaving an odd count that cannot decode to whole bytes. This
        // body also has no data field.
        QTest::newRow("odd-length hex") << QByteArray("head=" + validHead.left(validHead.size() - 1));
        // Well-formed hex for a correct head, but enciphered under a key the server does not use.
        QTest::newRow("hex of another key") << QByteArray(
            "head=" + EncipherToHex(CommaText(head(cmGetBasicInfo)), QStringLiteral("other-key")).toLatin1());
        QTest::newRow("percent garbage") << QByteArray("head=%ZZ%00%&data=%%%");
        QTest::newRow("unknown command") << form(head(99), dataLines({}));
        QTest::newRow("command the client never sends") << form(head(12), dataLines({}));
        QTest::newRow("command not a number")
            << form(QStringList{QStringLiteral("head_command=abc")} + head(1).mid(1), dataLines({}));
        QTest::newRow("no command line") << form(head(1).mid(1), dataLines({}));
        QTest::newRow("missing data field") << QByteArray("head=" + hexOf(head(cmGetTradeLogList)));
        // Page 1 of the task hall without the category line, which the "category out of range" row
        // supplies as taskttimetype.
        QTest::newRow("missing data line")
            << form(head(cmGetTaskCenterList), dataLines({QStringLiteral("pageindex=1")}));
        // Page 0, a negative page, a non-number, an empty value, and 99999999999, which exceeds
        // the 32-bit maximum of 2147483647.
        for (const char* page : {"0", "-1", "abc", "", "99999999999"})
            QTest::newRow(qPrintable(QStringLiteral("pageindex %1").arg(QLatin1String(page))))
                << form(head(cmGetOptLogList), dataLines({QStringLiteral("pageindex=") + QLatin1String(page)}));
        // Category 9, while the hall's categories in the lifecycle tests run from 0 to 4.
        QTest::newRow("category out of range") << form(
            head(cmGetTaskCenterList), dataLines({QStringLiteral("pageindex=1"), QStringLiteral("taskttimetype=9")}));
        // Sign-up sends an empty user and password in the head; the refused part is the
        // 40-character user name.
        QTest::newRow("over-long user name at sign-up")
            << form(WireClient::headLines(cmRegister, QString(), QString()),
                    dataLines({QStringLiteral("username=") + QString(40, u'x'), QStringLiteral("userpass=p"),
                               QStringLiteral("qq=1"), QStringLiteral("shopkeeperusername=s"),
                               QStringLiteral("taobaoxiaohao=t"), QStringLiteral("inviteuserid=")}));
        // One data line of 2100 characters after an otherwise valid page request.
        QTest::newRow("over-long line") << form(head(cmGetOptLogList),
                                                dataLines({QStringLiteral("pageindex=1"), QString(2100, u'z')}));
        // An amount with a thousands separator.
        QTest::newRow("recharge amount not a number")
            << form(head(cmRechargeRequest), dataLines({QStringLiteral("rechargeamount=1,000"),
                                                        QStringLiteral("tradetype=x"), QStringLiteral("tradeid=y")}));
        // A zero recharge. The tradeid differs from the previous row's, so the two rows do not
        // collide on that field.
        QTest::newRow("recharge amount zero")
            << form(head(cmRechargeRequest), dataLines({QStringLiteral("rechargeamount=0.00"),
                                                        QStringLiteral("tradetype=x"), QStringLiteral("tradeid=z")}));
        // A withdrawal that carries only the amount, with none of its other data lines.
        QTest::newRow("withdraw with no commission and no Alipay account")
            << form(head(cmWithdrawRequest), dataLines({QStringLiteral("tixianamount=5.00")}));
    }

    // A row passes either with an HTTP 4xx or with a 200 reply whose returncode is 0 and whose
    // message is not empty. A transport error, a 5xx, or a 200 reply with returncode 1 fails the
    // row.
    void malformedBodiesAreRefused() {
        QFETCH(QByteArray, body);
        const WireClient::RawReply reply = client->postRaw(body);
        QVERIFY2(reply.transportError.isEmpty(), qPrintable(reply.transportError));
        // Refusal at the HTTP level is accepted as is; no reply object is expected.
        if (reply.status >= 400 && reply.status < 500) return;
        QCOMPARE(reply.status, 200L);
        const ReplyObject object = ParseReply(reply.body);
        QCOMPARE(code(object), 0);
        QVERIFY(!msg(object).isEmpty());
    }

    // An amount in yuan has two decimals: more are refused, with the same rule for every command that
    // takes one, never rounded one way here and another way there.
    void amountsWithMoreThanTwoDecimalsAreRefused_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<QString>("refusal");
        // Alice's own numeric id, because a publish naming another user as publisher is refused
        // for a different reason.
        const QString id = QString::number(userId(*client, QStringLiteral("alice")));
        auto publish = [&](const QString& money) {
            return dataLines({QStringLiteral("publishuserid=") + id, QStringLiteral("publishtaobaoxiaohao=x"),
                              QStringLiteral("shopkeeperusername=s"), QStringLiteral("taskmoney=") + money,
                              QStringLiteral("goodskeyword=k"), QStringLiteral("replymsg=r"),
                              QStringLiteral("detailrequirement=d"),
                              QStringLiteral("shouhuoandreplyintervalafterfahuo=0")});
        };
        // The tradeid is built from the amount, so each recharge row carries its own trade id.
        auto recharge = [&](const QString& money) {
            return dataLines({QStringLiteral("rechargeamount=") + money, QStringLiteral("tradetype=支付宝"),
                              QStringLiteral("tradeid=T-") + money});
        };
        const QString publishRefusal = QStringLiteral("任务价格最多只能有两位小数");
        const QString rechargeRefusal = QStringLiteral("充值金额最多只能有两位小数");
        // 1.005 and 2.675 are stored as doubles just below their written value (1.00499… and
        // 2.67499…). Rounding them to two decimals would give 1.00 and 2.67 instead of a refusal;
        // 0.001 would round to 0.00.
        QTest::newRow("publish 1.005") << int(cmPublishTask) << publish(QStringLiteral("1.005")) << publishRefusal;
        QTest::newRow("publish 2.675") << int(cmPublishTask) << publish(QStringLiteral("2.675")) << publishRefusal;
        QTest::newRow("publish 0.001") << int(cmPublishTask) << publish(QStringLiteral("0.001")) << publishRefusal;
        // 1e2 is 100 in exponent form. It is refused with the format message, not the decimals
        // message.
        QTest::newRow("publish 1e2") << int(cmPublishTask) << publish(QStringLiteral("1e2"))
                                     << QStringLiteral("任务价格格式不正确");
        QTest::newRow("recharge 1.005") << int(cmRechargeRequest) << recharge(QStringLiteral("1.005"))
                                        << rechargeRefusal;
        // Surrounding spaces do not change the refusal: the decimals rule is the one reported.
        QTest::newRow("recharge 2.675") << int(cmRechargeRequest) << recharge(QStringLiteral(" 2.675 "))
                                        << rechargeRefusal;
        QTest::newRow("withdraw 0.015") << int(cmWithdrawRequest) << dataLines({QStringLiteral("tixianamount=0.015")})
                                        << QStringLiteral("提现金额最多只能有两位小数");
    }

    void amountsWithMoreThanTwoDecimalsAreRefused() {
        QFETCH(int, command);
        QFETCH(QStringList, data);
        QFETCH(QString, refusal);
        // Sends alice's header for the given command with the row's data lines. The refusal text
        // is compared in full.
        const ReplyObject reply = client->callLines(head(command), data);
        QCOMPARE(code(reply), 0);
        QCOMPARE(msg(reply), refusal);
    }

    void otherMethodsPathsAndSizes() {
        const QByteArray login = form(head(cmLogin), dataLines({}));
        // GET and PUT are answered 405, whatever the body.
        QCOMPARE(client->postRaw({}, "text/plain", "GET").status, 405L);
        QCOMPARE(client->postRaw(login, "application/x-www-form-urlencoded", "PUT").status, 405L);
        // A POST to another path, or to `/`, is answered 404.
        QCOMPARE(client->postRaw(login, "application/x-www-form-urlencoded", "POST", "/other").status, 404L);
        QCOMPARE(client->postRaw(login, "application/x-www-form-urlencoded", "POST", "/").status, 404L);
        // A 300000-byte body.
        const WireClient::RawReply huge = client->postRaw("head=" + QByteArray(300000, 'A'));
        // Refused with 413, or the connection is cut while the body is still being sent.
        QVERIFY(!huge.transportError.isEmpty() || huge.status == 413);
        // Exactly as the client sends it, the same request still logs in.
        const WireClient::RawReply ok = client->postRaw(login);
        // The same login body, sent after the refusals above, still succeeds with returncode 1.
        QCOMPARE(ok.status, 200L);
        QCOMPARE(code(ParseReply(ok.body)), 1);
    }

    // Runs last: after every malformed request, alice's login, password, balance, and her one
    // recharge and zero withdrawals are unchanged, and the server process is still running.
    void nothingMovedAndLoginStillWorks() {
        const ReplyObject reply = login(*client, QStringLiteral("alice"));
        QCOMPARE(code(reply), 1);
        QCOMPARE(ReplyText(reply, "userpass"), Pass);
        QCOMPARE(balance(*client, QStringLiteral("alice")), 20.0);
        QCOMPARE(ReplyInt(client->call(cmGetRechargeList, QStringLiteral("alice"), Pass, {1}), "totalnum"), 1);
        QCOMPARE(ReplyInt(client->call(cmGetWithdrawList, QStringLiteral("alice"), Pass, {1}), "totalnum"), 0);
        QVERIFY(server.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestServerRobustness)
#include "test_ServerRobustness.moc"
