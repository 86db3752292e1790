// One copy per logon session on Windows: a named mutex. A second copy is refused until the first ends;
// a copy that is killed leaves nothing behind. The copies are processes of this program.
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <cstdio>

namespace {
const QString Name = QStringLiteral("Local\\quorvane-test-single-instance-%1").arg(QCoreApplication::applicationPid());

// Another process that takes the instance named `name` and keeps it until it is killed; it prints
// "held" or "refused" first.
class Holder {
public:
    explicit Holder(const QString& name) {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), name});
    }
    ~Holder() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    QByteArray answer() {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        return m_process.readLine().trimmed();
    }
    // Ends the process at once (TerminateProcess), as a crash would: nothing is released by it.
    void kill() {
        m_process.kill();
        QVERIFY(m_process.waitForFinished(10000));
    }

private:
    QProcess m_process;
};
} // namespace

class TestSingleInstanceWindows : public QObject {
    Q_OBJECT
private slots:
    void secondCopyIsRefusedUntilTheFirstEnds() {
        SingleInstance first(Name);
        QVERIFY(first.acquire());
        {
            Holder second(Name);
            QCOMPARE(second.answer(), QByteArray("refused"));
        }
        first.release();
        Holder third(Name);
        QCOMPARE(third.answer(), QByteArray("held"));
        SingleInstance fourth(Name);
        QVERIFY(!fourth.acquire());
    }

    void aKilledCopyLeavesNothingBehind() {
        Holder held(Name);
        QCOMPARE(held.answer(), QByteArray("held"));
        SingleInstance next(Name);
        QVERIFY(!next.acquire());
        held.kill();
        QVERIFY(next.acquire());
    }

    // The client's own name lives in the session's namespace, where each logged-on user has one.
    void theDefaultNameIsPerSession() {
        QVERIFY(SingleInstance::defaultLockPath().startsWith(QStringLiteral("Local\\")));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        std::puts(instance.acquire() ? "held" : "refused");
        std::fflush(stdout);
        for (;;) QThread::sleep(1); // until killed
    }
    TestSingleInstanceWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_singleinstance_windows.moc"
