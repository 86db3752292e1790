// The program ends while a request is still out: the user opens the task hall on a server that takes
// a minute to answer and, with the wait dialog up, chooses "退出程序" (through its accessible action,
// from the main menu or from the tray menu) and confirms. The program runs as its own process here,
// with its real quit: it must end at once with code 0, having given up the page request and sent
// the logout once.
#include "screens/tasks/ufrmTaskCenter.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ufrmMain.h"
#include "tests/shell/ShellFixtures.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace shell_fixtures;

namespace {

const char* const ChildVariable = "QUORVANE_TEST_EXIT_CHILD";

// Presses the item captioned `caption` of `menu` through its accessible action.
bool pressMenuItem(QMenu* menu, const QString& caption) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; accessible && i < accessible->childCount(); ++i) {
        QAccessibleInterface* item = accessible->child(i);
        if (!item || item->text(QAccessible::Name) != caption || !item->actionInterface()) continue;
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

// The program's side: "<menu|tray>:<port>:<file>" in the environment; the file appears once the
// server holds the page request.
int runProgram(int argc, char** argv, const QString& how) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QString from = how.section(u':', 0, 0);
    ChannelSettings channel;
    channel.host = QStringLiteral("127.0.0.1");
    channel.port = how.section(u':', 1, 1).toInt();
    const QString held = how.section(u':', 2);
    QTemporaryDir dir;
    SingleInstance instance(dir.filePath(QStringLiteral("client.lock")));
    if (!instance.acquire()) return 3;
    TestServices t(channel);
    t.prompter.yesNoAnswers = {true};
    auto windows = std::make_unique<LongLivedWindows>(t.services, instance);
    TfrmMain& main = *windows->frmMain;
    main.setLoginRunner([&t] {
        t.session.currentUser.Fusername = QStringLiteral("alice");
        t.session.currentUser.Fuserpass = QStringLiteral("pw");
    });
    QTimer::singleShot(0, &main, [&main] {
        main.FormShow();
        main.findChild<QPushButton*>(QStringLiteral("btn_TaskCenter"))->click();
    });

    // Once the hall's page request is held with its wait dialog up: "退出程序", then Yes (the
    // prompter's answer).
    bool pressed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &main, [&] {
        if (pressed) return;
        const auto waits = QApplication::topLevelWidgets();
        const bool waiting = std::any_of(waits.begin(), waits.end(), [](const QWidget* widget) {
            return widget->objectName() == QStringLiteral("frmWaitForProcessDone") && widget->isVisible();
        });
        if (!waiting || !QFile::exists(held)) return;
        pressed = true;
        QMenu* menu = from == QStringLiteral("tray") ? main.findChild<QMenu*>(QStringLiteral("pm_Tray"))
                                                     : main.menuBar()->findChild<QMenu*>(QStringLiteral("N_File"));
        if (!pressMenuItem(menu, QStringLiteral("退出程序"))) QCoreApplication::exit(4);
    });
    watch.start(20);
    const int code = app.exec();
    watch.stop();
    windows.reset();
    return pressed ? code : 5;
}

} // namespace

class TestExit : public QObject {
    Q_OBJECT
private slots:
    void exitWhileAPageRequestWaits_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("main menu") << QStringLiteral("menu");
        QTest::newRow("tray menu") << QStringLiteral("tray");
    }
    void exitWhileAPageRequestWaits() {
        QFETCH(QString, from);
        ScriptedServer server;
        ScriptedReply slow =
            ScriptedReply::json({{"returncode", 1}, {"totalnum", 0}, {"msgbody", nlohmann::json::array()}});
        slow.delayMs = 60'000;
        server.enqueueFor(cmGetTaskCenterList, slow);

        QTemporaryDir dir;
        const QString held = dir.filePath(QStringLiteral("held"));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable),
                           QStringLiteral("%1:%2:%3").arg(from).arg(server.port()).arg(held));
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() == 1, 20'000);
        QVERIFY(QFile(held).open(QIODevice::WriteOnly));
        // A program that waits for the page's answer is still running long after the user confirmed.
        const bool ended = program.waitForFinished(20'000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program did not end while the page request was out");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(requests[0].headValue(QStringLiteral("head_command")), QString::number(cmGetTaskCenterList));
        QVERIFY(!requests[0].answered);
        QCOMPARE(RequestsOf(server, cmLogout).size(), std::size_t(1));
        QCOMPARE(requests[1].headValue(QStringLiteral("head_username")), QStringLiteral("alice"));
        // The page request was given up by the program, not left to the server.
        QTRY_VERIFY(server.requests()[0].hungUp);
    }
};

int main(int argc, char** argv) {
    const QString how = qEnvironmentVariable(ChildVariable);
    if (!how.isEmpty()) return runProgram(argc, argv, how);
    QApplication app(argc, argv);
    TestExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_exit.moc"
