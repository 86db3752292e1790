#pragma once
// What the tests of the saved password share: they run on a private session bus of their own
// (dbus-run-session with a configuration that starts no service by itself, so only what a test
// starts is on it), and they read a saved login back in a second process of the test program, as the
// next start of the client would.
#include "shell/ufrmLogin.h"
#include "tests/support/TestServices.h"
#include "tests/support/WidgetProbe.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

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

// The second process: the login dialog of a new start of the client, once the saved password (from
// the file or from the store) is in it.
inline int ShowSavedLogin(const QString& settingsPath) {
    TestServices t;
    TfrmLogin login(t.services, nullptr, settingsPath);
    // Nothing saved at all shows as an empty password after the wait.
    (void)QTest::qWaitFor([&] { return !Child<QLineEdit>(&login, "edt_password")->text().isEmpty(); }, 30000);
    std::fputs(qPrintable(Child<QLineEdit>(&login, "edt_username")->text() + u'\n' +
                          Child<QLineEdit>(&login, "edt_password")->text()),
               stdout);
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
        return ShowSavedLogin(QString::fromLocal8Bit(argv[2]));
    }
    if (!qEnvironmentVariableIsSet(PrivateBusMark)) {
        QCoreApplication app(argc, argv);
        return RunOnPrivateBus(argc, argv);
    }
    QApplication app(argc, argv);
    return runTests(argc, argv);
}

} // namespace secret_store_fixtures
