#pragma once
// What the tests of the saved password share: a login saved through the login dialog, and the saved
// login read back in a second process of the test program, as the next start of the client would. On
// Linux they run on a private session bus of their own (dbus-run-session with a configuration that
// starts no service by itself, so only what a test starts is on it).
#include "shell/ufrmLogin.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/TestServices.h"
#include "tests/support/WidgetProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace secret_store_fixtures {

inline const char* const PrivateBusMark = "QUORVANE_TEST_PRIVATE_BUS";

// A session bus that starts no service by itself: only what the test starts is on it.
inline const char* const BusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:tmpdir=/tmp</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a new process of the client shows in the login dialog for `settingsPath`: "name\npassword".
inline QString ReadBackInNewProcess(const QString& settingsPath) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show-saved-login"), settingsPath});
    if (!process.waitForFinished(60000)) return QStringLiteral("<no answer>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Logs in through the login dialog with "保存登录信息" ticked, against a scripted server.
inline void SaveLogin(const QString& settingsPath, const QString& username, const QString& password) {
    ScriptedServer server;
    TestServices t(server.settings());
    TfrmLogin login(t.services, nullptr, settingsPath);
    login.show();
    Child<QLineEdit>(&login, "edt_username")->setText(username);
    Child<QLineEdit>(&login, "edt_password")->setText(password);
    QVERIFY(Child<QCheckBox>(&login, "chk_Saveconfig")->isChecked());
    server.enqueueJson(shell_fixtures::LoginReply(username.toStdString(), password.toStdString()));
    Child<QPushButton>(&login, "btn_Login")->click();
    QVERIFY(SettleRequests());
    QVERIFY(login.FbCloseAfterLogin); // a store that fails never stops the login
    QCOMPARE(t.prompter.entries.size(), std::size_t(0));
}

// The second process: the login dialog of a new start of the client, once the saved password (from
// the file or from the store) is in it, written as UTF-8 "name\npassword". A store that has not
// answered within `waitMs` shows as an empty password, as nothing saved at all does.
inline int ShowSavedLogin(const QString& settingsPath, int waitMs) {
    TestServices t;
    TfrmLogin login(t.services, nullptr, settingsPath);
    QLineEdit* const password = Child<QLineEdit>(&login, "edt_password");
    (void)QTest::qWaitFor([password] { return !password->text().isEmpty(); }, waitMs);
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY); // the bytes as they are, without the text mode's line ends
#endif
    const QByteArray shown = (Child<QLineEdit>(&login, "edt_username")->text() + u'\n' + password->text()).toUtf8();
    std::fwrite(shown.constData(), 1, std::size_t(shown.size()), stdout);
    std::fflush(stdout);
    return 0;
}

// Runs this program again on a private session bus of its own and hands back its exit status.
inline int RunOnPrivateBus(int argc, char** argv) {
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("session.conf")));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly) || config.write(BusConfig) < 0) return 2;
    config.close();
    QStringList arguments = {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--")};
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    QProcess session;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(PrivateBusMark), QStringLiteral("1"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.start(QStringLiteral("dbus-run-session"), arguments);
    if (!session.waitForStarted(30000)) {
        std::fputs("dbus-run-session cannot be started\n", stderr);
        return 2;
    }
    session.waitForFinished(-1);
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 3;
}

// The test program's main: the second process when asked for it, otherwise the tests, on a private
// bus (the program runs itself again there first).
inline int TestMain(int argc, char** argv, const std::function<int(int, char**)>& runTests) {
    if (argc == 3 && qstrcmp(argv[1], "--show-saved-login") == 0) {
        QApplication app(argc, argv);
        return ShowSavedLogin(QString::fromLocal8Bit(argv[2]), 30000); // a keyring can be slow to answer
    }
    if (!qEnvironmentVariableIsSet(PrivateBusMark)) {
        QCoreApplication app(argc, argv);
        return RunOnPrivateBus(argc, argv);
    }
    QApplication app(argc, argv);
    return runTests(argc, argv);
}

} // namespace secret_store_fixtures
