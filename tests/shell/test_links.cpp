// Links that no program on the desktop opens: the QQ number or the web address goes to the
// clipboard and a box says so; with a handler the link opens as before.
#include "model/uVarConst.h"
#include "shell/ufrmLogin.h"
#include "tests/shell/ShellFixtures.h"
#include "widgets/ClickLabel.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace shell_fixtures;

namespace {
// Text put on the clipboard before each row; a row that still expects it afterwards shows that no
// fallback wrote to the clipboard.
const QString Untouched = QStringLiteral("(clipboard before)");
// The fallback copies only the number 10001 from this link, not the whole address as it does for
// the web link.
const QString QQLink = QStringLiteral("tencent://message/?uin=10001&Site=10001&Menu=yes");
// A loopback http address; its fallback copies the whole address and quotes it in the message.
const QString WebLink = QStringLiteral("http://127.0.0.1:10086/?post=5");
} // namespace

class TestLinks : public QObject {
    Q_OBJECT
private slots:
    // Each row tells the fake opener which schemes it reports as unhandled, whether it can't
    // answer at all, and whether opening fails; the last three columns give the expected outcome.
    void fallbackWhereNothingOpensTheLink_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("unhandled");
        QTest::addColumn<bool>("unknown"); // the desktop cannot tell whether a handler exists
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<bool>("opened"); // handed to the desktop
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::newRow("QQ, handler") << QQLink << QStringList() << false << false << true << Untouched << "";
        // Here the scheme is reported unhandled, so the link is never handed to the desktop
        // (opened is false), yet the number still reaches the clipboard.
        QTest::newRow("QQ, no handler") << QQLink << QStringList{"tencent"} << false << false << false << "10001"
                                        << "未能打开QQ，已将QQ号码 10001 复制到剪贴板。";
        // A reported handler whose opening fails lands in the same fallback: the open was
        // attempted (opened is true), then the number was copied and the same box shown.
        QTest::newRow("QQ, opening fails") << QQLink << QStringList() << false << true << true << "10001"
                                           << "未能打开QQ，已将QQ号码 10001 复制到剪贴板。";
        // An unknown answer is treated like a handler: the link is opened and, since opening
        // works, nothing falls back.
        QTest::newRow("QQ, unknown, opens") << QQLink << QStringList() << true << false << true << Untouched << "";
        // Only the link's own scheme counts: listing a different scheme as unhandled leaves the
        // web link opening normally.
        QTest::newRow("web, handler") << WebLink << QStringList{"tencent"} << false << false << true << Untouched << "";
        QTest::newRow("web, no handler") << WebLink << QStringList{"http"} << false << false << false << WebLink
                                         << "未能打开浏览器，已将网址复制到剪贴板：" + WebLink;
        QTest::newRow("web, unknown, opening fails") << WebLink << QStringList() << true << true << true << WebLink
                                                     << "未能打开浏览器，已将网址复制到剪贴板：" + WebLink;
    }
    // OpenLink gets a null parent here, so the fallback box goes only through the fake prompter.
    void fallbackWhereNothingOpensTheLink() {
        QFETCH(QString, address);
        QFETCH(QStringList, unhandled);
        QFETCH(bool, unknown);
        QFETCH(bool, openFails);
        QFETCH(bool, opened);
        QFETCH(QString, clipboard);
        QFETCH(QString, message);
        TestServices t;
        t.links.unhandledSchemes = unhandled;
        t.links.handlerUnknown = unknown;
        t.links.openFails = openFails;
        // The clipboard is shared by the whole process, so each row seeds it again before the
        // call.
        QGuiApplication::clipboard()->setText(Untouched);

        OpenLink(t.services, nullptr, address);
        // Exactly one lookup, for the link's scheme, is made in every row, including rows where
        // the answer is unknown.
        QCOMPARE(t.links.asked, QStringList{QUrl(address).scheme()});
        // The fake records every link handed to the desktop, including ones whose opening then
        // fails.
        QCOMPARE(t.links.opened, opened ? QStringList{address} : QStringList());
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        if (message.isEmpty()) {
            QVERIFY(t.prompter.entries.empty());
        } else {
            // Exactly one box even when an open was attempted first: a failed open does not add a
            // box of its own.
            QCOMPARE(int(t.prompter.entries.size()), 1);
            QCOMPARE(t.prompter.lastText(), message);
            QCOMPARE(t.prompter.last()->caption, QStringLiteral("提示"));
            QCOMPARE(t.prompter.last()->icon, MessageIcon::Information);
        }
    }

    // The contact picture of the login dialog on a desktop without QQ.
    void loginDialogContactWithoutQQ() {
        TestServices t;
        // Only the QQ scheme is unhandled, so clicking the contact picture must take the same
        // fallback path as OpenLink.
        t.links.unhandledSchemes = {QStringLiteral("tencent")};
        QTemporaryDir dir;
        TfrmLogin login(t.services, nullptr, dir.filePath(QStringLiteral("c.ini")));
        login.show();
        QTest::mouseClick(Child<ClickLabel>(&login, "img_pingtaiQQ"), Qt::LeftButton);
        QVERIFY(t.links.opened.isEmpty());
        // The copied number is the build-time support constant, and the message quotes that same
        // number.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(QUORVANE_SUPPORT_QQ));
        QCOMPARE(t.prompter.lastText(),
                 QStringLiteral("未能打开QQ，已将QQ号码 %1 复制到剪贴板。").arg(QStringLiteral(QUORVANE_SUPPORT_QQ)));
    }

    // The desktop's own answer: xdg-mime with a registration of the test's own.
    void desktopHandlerLookup() {
#ifdef Q_OS_WIN
        QSKIP("the Linux desktop's lookup; the Windows one is tested by widgets_test_links_windows");
#endif
        // Builds a private XDG tree: a mimeapps.list naming a default handler for the test's own
        // scheme, and the desktop entry it points to.
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(config));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/applications")));
        QFile mimeapps(config + QStringLiteral("/mimeapps.list"));
        QVERIFY(mimeapps.open(QIODevice::WriteOnly));
        mimeapps.write("[Default Applications]\nx-scheme-handler/quorvanetest=quorvanetest.desktop\n");
        mimeapps.close();
        QFile entry(data + QStringLiteral("/applications/quorvanetest.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(
            "[Desktop Entry]\nType=Application\nName=T\nExec=true %u\nMimeType=x-scheme-handler/quorvanetest;\n");
        entry.close();
        // The system directories point at a path that does not exist, so handlers installed on the
        // machine can't answer; the second lookup is therefore false on any host. These variables
        // stay set for the rest of the process.
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("none")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toLocal8Bit());

        DesktopLinkOpener links;
        // Both lookups must give a definite answer, never an empty optional, because the private
        // tree answers for both schemes.
        QCOMPARE(links.hasHandler(QStringLiteral("quorvanetest")), std::optional<bool>(true));
        QCOMPARE(links.hasHandler(QStringLiteral("tencent")), std::optional<bool>(false));
    }
};

QTEST_MAIN(TestLinks)
#include "test_links.moc"
