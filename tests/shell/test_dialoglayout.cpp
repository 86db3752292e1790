// The shell's five dialogs keep every text whole whatever font the desktop gives them: at the
// program's own font, at a larger size, in a family without Chinese glyphs of its own (the Chinese
// then comes from whatever font the system falls back to) and at scale factors 2 and 1.25, every
// label, button and box is at least as large as its text needs and lies inside its parent.
//
// With QUORVANE_DIALOG_SHOTS=<folder> the test also writes a picture of each dialog at each font
// (<dialog>-<font>.png) and the geometry of every named control (geometry.txt) there.
#include "shell/Startup.h"
#include "tests/shell/DialogCases.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTextStream>

using namespace dialog_cases;

namespace {

// The five dialogs of the shell, by their names in DialogCases.h.
const char* const ShellDialogs[] = {"login", "register", "modify password", "about", "notice"};

const DialogCase& caseNamed(const char* name) {
    for (const DialogCase& c : dialogCases())
        if (qstrcmp(c.name, name) == 0) return c;
    qFatal("no dialog case %s", name);
}

struct FontCase {
    const char* name;
    QStringList families; // empty: the program's own font
    int pixelSize;
};

const FontCase FontCases[] = {
    {"program", {}, 12},
    {"larger", {}, 16},
    {"latin-only", {QStringLiteral("DejaVu Sans")}, 14},
};

// Sets the application's font for the dialogs built after it; the program's own one is restored by
// the destructor.
class FontScope {
public:
    explicit FontScope(const FontCase& c) : m_saved(QApplication::font()) {
        QFont font = m_saved;
        if (!c.families.isEmpty()) font.setFamilies(c.families);
        font.setPixelSize(c.pixelSize);
        QApplication::setFont(font);
    }
    ~FontScope() { QApplication::setFont(m_saved); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    QFont m_saved;
};

QString describe(const QWidget* w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

// Every text-bearing control of `dialog` that is cut: smaller than its size hint (labels and
// buttons in both directions, line edits in height), or reaching out of its parent.
QStringList clippedControls(const QDialog& dialog) {
    QStringList problems;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dialog)) continue;
        const bool text = qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w);
        const bool edit = qobject_cast<const QLineEdit*>(w);
        if (!text && !edit) continue;
        const QSize hint = w->sizeHint();
        if (hint.height() > w->height() || (text && hint.width() > w->width()))
            problems.append(QStringLiteral("%1 is %2x%3, needs %4x%5")
                                .arg(describe(w))
                                .arg(w->width())
                                .arg(w->height())
                                .arg(hint.width())
                                .arg(hint.height()));
        const QWidget* parent = w->parentWidget();
        if (!parent->rect().contains(w->geometry()))
            problems.append(QStringLiteral("%1 reaches out of %2").arg(describe(w), describe(parent)));
    }
    return problems;
}

// With QUORVANE_DIALOG_SHOTS set: the dialog's picture and its controls' places.
void record(QDialog& dialog, const QString& name) {
    const QString folder = qEnvironmentVariable("QUORVANE_DIALOG_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QVERIFY(dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    QFile file(QDir(folder).filePath(QStringLiteral("geometry.txt")));
    QVERIFY(file.open(QIODevice::Append | QIODevice::Text));
    QTextStream out(&file);
    out << name << ' ' << dialog.width() << 'x' << dialog.height() << '\n';
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || !w->isVisibleTo(&dialog))
            continue;
        const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        out << "  " << w->objectName() << ' ' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << '\n';
    }
}

} // namespace

class TestDialogLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ApplyProcessWideSettings(*qApp); }

    void textsFitAtEveryFont_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("font");
        for (const char* dialog : ShellDialogs)
            for (int f = 0; f < int(std::size(FontCases)); ++f)
                QTest::addRow("%s, %s font", dialog, FontCases[f].name) << QString::fromLatin1(dialog) << f;
    }

    void textsFitAtEveryFont() {
        QFETCH(QString, dialog);
        QFETCH(int, font);
        const FontScope scope(FontCases[font]);
        Fixture f;
        const std::unique_ptr<QDialog> shown = caseNamed(qPrintable(dialog)).make(f);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        record(*shown, QStringLiteral("%1-%2").arg(QString(dialog).replace(u' ', u'-'),
                                                   QString::fromLatin1(FontCases[font].name)));
        const QStringList problems = clippedControls(*shown);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The same at the scale factors of high-density screens, in a process of its own (the factor is
    // read when the application starts).
    void textsFitAtScaleFactors() {
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) QSKIP("this process already runs at a scale factor");
        for (const char* factor : {"2", "1.25"}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
            env.remove(QStringLiteral("QUORVANE_DIALOG_SHOTS"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("textsFitAtEveryFont")});
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(QStringLiteral("at scale factor %1:\n%2")
                                    .arg(QString::fromLatin1(factor), QString::fromUtf8(child.readAll()))));
        }
    }
};

QTEST_MAIN(TestDialogLayout)
#include "test_dialoglayout.moc"
