// What `./run` installs: the packages that build and run the client and the local server, and none of
// the servers, daemons and tools that only the tests, the lint, the figures, the package check and
// the Windows build need (`./test` installs those). Checked on the list itself and on everything apt
// would install for it on a machine that has nothing yet.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString SourceDir = QStringLiteral(QUORVANE_SOURCE_DIR);

// The packages of one list of scripts/install-deps ("run", "test" or "windows").
QStringList packageList(const QString& list) {
    QProcess script;
    script.start(QDir(SourceDir).filePath(QStringLiteral("scripts/install-deps")), {QStringLiteral("--list"), list});
    if (!script.waitForFinished(30000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return {QStringLiteral("<install-deps --list %1 failed>").arg(list)};
    return QString::fromUtf8(script.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

struct Forbidden {
    const char* package;
    bool listedForTests; // false: not asked for by name, but a dependency could bring it
};

// Servers, daemons and the tools of the tests, the lint, the figures, the package check and the
// Windows build: ./run installs none of them, not even as a dependency of what it does install.
const Forbidden ForbiddenForRun[] = {
    {"postgresql", true},
    {"postgresql-15", false},
    {"nginx", true},
    {"nginx-core", false},
    {"gnome-keyring", true},
    {"dbus", true},
    {"dbus-daemon", false},
    {"dbus-user-session", false},
    {"libsecret-tools", true},
    {"xvfb", true},
    {"xauth", true},
    {"x11-utils", true},
    {"xdotool", true},
    {"imagemagick", true},
    {"clang", true},
    {"clang-format", true},
    {"clang-tidy", true},
    {"libclang-rt-14-dev", true},
    {"valgrind", true},
    {"hyperfine", true},
    {"debootstrap", true},
    {"curl", true},
    {"wine64", true},
    {"nsis", true},
    {"g++-mingw-w64-x86-64-posix", true},
};
} // namespace

class TestPackageLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_run = packageList(QStringLiteral("run"));
        QVERIFY2(m_run.contains(QStringLiteral("qt6-base-dev")), qPrintable(m_run.join(u' ')));
    }

    // ./run asks for the run list and nothing more.
    void runInstallsTheRunList() {
        QFile run(QDir(SourceDir).filePath(QStringLiteral("run")));
        QVERIFY(run.open(QIODevice::ReadOnly));
        const QRegularExpression call(QStringLiteral("^\\s*scripts/install-deps(.*)$"),
                                      QRegularExpression::MultilineOption);
        QStringList arguments;
        for (auto it = call.globalMatch(QString::fromUtf8(run.readAll())); it.hasNext();)
            arguments.append(it.next().captured(1).trimmed());
        QCOMPARE(arguments, QStringList{QStringLiteral("--run")});
    }

    void runListHoldsNoServerOrTool_data() {
        QTest::addColumn<QString>("package");
        for (const Forbidden& f : ForbiddenForRun)
            if (f.listedForTests) QTest::newRow(f.package) << QString::fromLatin1(f.package);
    }
    void runListHoldsNoServerOrTool() {
        QFETCH(QString, package);
        QVERIFY2(!m_run.contains(package), qPrintable(package + QStringLiteral(" is in ./run's list")));
        // ./test and the Windows build still install it.
        const QStringList others = packageList(QStringLiteral("test")) + packageList(QStringLiteral("windows"));
        QVERIFY2(others.contains(package), qPrintable(package + QStringLiteral(" is in no other list")));
    }

    // What apt would install for the run list on a machine with nothing installed (an empty package
    // status): the dependencies bring none of the above either.
    void runListPullsInNoServerOrTool() {
        QTemporaryDir dir;
        QFile status(dir.filePath(QStringLiteral("status")));
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.close();
        QProcess apt;
        apt.start(QStringLiteral("apt-get"),
                  QStringList{QStringLiteral("-o"), QStringLiteral("Dir::State::status=") + status.fileName(),
                              QStringLiteral("--simulate"), QStringLiteral("--no-install-recommends"),
                              QStringLiteral("install")} +
                      m_run);
        if (!apt.waitForStarted(10000)) QSKIP("no apt-get on this machine");
        QVERIFY(apt.waitForFinished(120000));
        const QString output = QString::fromUtf8(apt.readAllStandardOutput());
        QStringList installed;
        const QRegularExpression inst(QStringLiteral("^Inst (\\S+)"), QRegularExpression::MultilineOption);
        for (auto it = inst.globalMatch(output); it.hasNext();) installed.append(it.next().captured(1));
        if (installed.isEmpty())
            QSKIP(qPrintable(QStringLiteral("apt cannot resolve the run list here (no package lists?): ") +
                             QString::fromUtf8(apt.readAllStandardError()).left(300)));
        QVERIFY2(installed.contains(QStringLiteral("qt6-base-dev")), qPrintable(output.left(2000)));
        QStringList pulled;
        for (const Forbidden& f : ForbiddenForRun)
            if (installed.contains(QString::fromLatin1(f.package))) pulled.append(QString::fromLatin1(f.package));
        QCOMPARE(pulled, QStringList());
    }

private:
    QStringList m_run;
};

QTEST_GUILESS_MAIN(TestPackageLists)
#include "test_packagelists.moc"
